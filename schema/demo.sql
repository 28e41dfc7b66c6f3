/*
  Demo rows for a fresh base schema: one commune with its organ and three budget units, two
  budget years and a few resolutions, so that the program has something to show. The
  administrator account is added by the tool (its password is made up at creation time).
  Keys come from the triggers; rows refer to each other by code.
*/

INSERT INTO PARAMS (TYPUZYTK, IDJST, TYPJST, JEDB, NAZWA, REGON, WK, PK, GK, GT, PT,
                    WOJEWODZTWO, POWIAT, GMINA, TYPGMINY, RIOW, POSTNAME, MAILADR,
                    POP3, SMTP, POP3PORT, SMTPPORT, SERWTIME, KODRIO, ISPOST, CONECTTYPE)
VALUES ('JST', 140102, 'G', 'UG', 'Gmina Zielona Łąka', '670223451', '14', '01', '02', '3', '0',
        'mazowieckie', 'białobrzeski', 'Zielona Łąka', 'gmina miejsko-wiejska',
        'Regionalna Izba Obrachunkowa w Warszawie', 'Urząd Gminy Zielona Łąka',
        'budzet@zielonalaka.example.pl', 'poczta.zielonalaka.example.pl',
        'poczta.zielonalaka.example.pl', 110, 25, 15, 'WA', 0, 0);

INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, REGON, NAZWA, DATA_ZAK)
VALUES (140102, '14', '01', '02', '3', '0', '670223451', 'Gmina Zielona Łąka', DATE '2080-12-31');

INSERT INTO PB_S_JB_TYPY (TYP_JB, NAZWA, RODZAJ) VALUES ('UG', 'Urząd gminy', 0);
INSERT INTO PB_S_JB_TYPY (TYP_JB, NAZWA, RODZAJ) VALUES ('OS', 'Oświata i wychowanie', 0);
INSERT INTO PB_S_JB_TYPY (TYP_JB, NAZWA, RODZAJ) VALUES ('PS', 'Pomoc społeczna', 0);

INSERT INTO PB_S_JB (ID_JB, KOD_JB, TYP_JB, SKROT, NAZWA, MIASTO, ULICA, PNA, POCZTA, TEL1,
                     EMAIL, REGON, WK, PK, GK, GT, PT, KIEROWNIK_F, KIEROWNIK, KSIEGOWY_F, KSIEGOWY)
VALUES (0, 'UG', 'UG', 'Urząd Gminy', 'Urząd Gminy w Zielonej Łące', 'Zielona Łąka',
        'ul. Żeromskiego 1', '26-800', 'Zielona Łąka', '48 613 20 10', 'ug@zielonalaka.example.pl',
        '670223451', '14', '01', '02', '3', '0', 'Burmistrz', 'Grażyna Wójcik',
        'Skarbnik Gminy', 'Jadwiga Łęcka');

INSERT INTO PB_S_JB (ID_JB, KOD_JB, TYP_JB, SKROT, NAZWA, MIASTO, ULICA, PNA, POCZTA, TEL1,
                     REGON, KIEROWNIK_F, KIEROWNIK, KSIEGOWY_F, KSIEGOWY)
VALUES (0, 'SP1', 'OS', 'SP nr 1', 'Szkoła Podstawowa nr 1 im. Marii Skłodowskiej-Curie',
        'Zielona Łąka', 'ul. Szkolna 5', '26-800', 'Zielona Łąka', '48 613 21 15', '670223523',
        'Dyrektor', 'Paweł Żurawski', 'Główna księgowa', 'Bożena Świątek');

INSERT INTO PB_S_JB (ID_JB, KOD_JB, TYP_JB, SKROT, NAZWA, MIASTO, ULICA, PNA, POCZTA, TEL1,
                     REGON, KIEROWNIK_F, KIEROWNIK, KSIEGOWY_F, KSIEGOWY)
VALUES (0, 'PRZ', 'OS', 'Przedszkole', 'Przedszkole Samorządowe „Słoneczko”', 'Zielona Łąka',
        'ul. Różana 12', '26-800', 'Zielona Łąka', '48 613 22 40', '670223546',
        'Dyrektor', 'Małgorzata Kępińska', 'Księgowa', 'Ewa Dąbrowska');

INSERT INTO PB_S_JB (ID_JB, KOD_JB, TYP_JB, SKROT, NAZWA, MIASTO, ULICA, PNA, POCZTA, TEL1,
                     REGON, KIEROWNIK_F, KIEROWNIK, KSIEGOWY_F, KSIEGOWY)
VALUES (0, 'GOPS', 'PS', 'GOPS', 'Gminny Ośrodek Pomocy Społecznej w Zielonej Łące',
        'Zielona Łąka', 'ul. Kościuszki 3', '26-800', 'Zielona Łąka', '48 613 23 05', '670223569',
        'Kierownik', 'Łukasz Ślęzak', 'Główna księgowa', 'Zofia Gąsior');

INSERT INTO PB_DECYDENCI (ID_DECYD, KOD, SKROT, NAZWA, TYP_U, DATA_OD, DATA_DO)
VALUES (0, 'RG', 'Rada Gminy', 'Rada Gminy Zielona Łąka', 'uchwała',
        DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO PB_DECYDENCI (ID_DECYD, KOD, SKROT, NAZWA, TYP_U, DATA_OD, DATA_DO)
VALUES (0, 'BURM', 'Burmistrz', 'Burmistrz Zielonej Łąki', 'zarządzenie',
        DATE '2001-01-01', DATE '2080-12-31');

INSERT INTO PB_LATA (ROKB) VALUES ('2026');
INSERT INTO PB_LATA (ROKB) VALUES ('2027');

INSERT INTO PB_UCHWALY (ID_UCHWALY, ROKB, STATUS, TYPSPR, DATAROZP, DATAZATW, LASTMODIFY,
                        DATA_U, NR_U, TRESC_U, ID_DECYD, STARTOPER, LASTOPERMOD, ZATWOPER)
SELECT 0, '2026', 9, 'PB', DATE '2025-11-14', DATE '2025-12-18', TIMESTAMP '2025-12-18 14:00:00',
       DATE '2025-12-18', 'XXI/145/2025',
       'w sprawie uchwały budżetowej Gminy Zielona Łąka na rok 2026',
       ID_DECYD, 'ADMIN', 'ADMIN', 'ADMIN'
  FROM PB_DECYDENCI WHERE KOD = 'RG';

INSERT INTO PB_UCHWALY (ID_UCHWALY, ROKB, STATUS, TYPSPR, DATAROZP, DATAZATW, LASTMODIFY,
                        DATA_U, NR_U, TRESC_U, ID_DECYD, STARTOPER, LASTOPERMOD, ZATWOPER)
SELECT 0, '2026', 9, 'KP', DATE '2026-03-02', DATE '2026-03-26', TIMESTAMP '2026-03-26 12:30:00',
       DATE '2026-03-26', 'XXV/171/2026', 'w sprawie zmian w budżecie gminy na rok 2026',
       ID_DECYD, 'ADMIN', 'ADMIN', 'ADMIN'
  FROM PB_DECYDENCI WHERE KOD = 'RG';

INSERT INTO PB_UCHWALY (ID_UCHWALY, ROKB, STATUS, TYPSPR, DATAROZP, LASTMODIFY,
                        DATA_U, NR_U, TRESC_U, ID_DECYD, STARTOPER, LASTOPERMOD)
SELECT 0, '2026', 1, 'KP', DATE '2026-06-01', TIMESTAMP '2026-06-01 09:15:00',
       DATE '2026-06-25', '41/2026', 'w sprawie zmian w planie wydatków budżetu gminy',
       ID_DECYD, 'ADMIN', 'ADMIN'
  FROM PB_DECYDENCI WHERE KOD = 'BURM';

INSERT INTO PB_UCHWALY (ID_UCHWALY, ROKB, STATUS, TYPSPR, DATAROZP, LASTMODIFY,
                        DATA_U, NR_U, TRESC_U, ID_DECYD, STARTOPER, LASTOPERMOD)
SELECT 0, '2027', 1, 'PB', DATE '2026-10-01', TIMESTAMP '2026-11-13 10:00:00',
       DATE '2026-11-13', 'projekt', 'projekt uchwały budżetowej Gminy Zielona Łąka na rok 2027',
       ID_DECYD, 'ADMIN', 'ADMIN'
  FROM PB_DECYDENCI WHERE KOD = 'RG';

/* A little of the classification, enough to enter a position. */
INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON)
VALUES ('600', 0, 'Transport i łączność', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON)
VALUES ('750', 0, 'Administracja publiczna', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON)
VALUES ('801', 0, 'Oświata i wychowanie', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON)
VALUES ('852', 0, 'Pomoc społeczna', DATE '2001-01-01', DATE '2080-12-31');

INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON)
VALUES ('600', '60016', 0, 'Drogi publiczne gminne', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON)
VALUES ('750', '75023', 0, 'Urzędy gmin (miast i miast na prawach powiatu)', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON)
VALUES ('801', '80101', 0, 'Szkoły podstawowe', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON)
VALUES ('801', '80104', 0, 'Przedszkola', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON)
VALUES ('852', '85214', 0, 'Zasiłki okresowe, celowe i pomoc w naturze', DATE '2001-01-01', DATE '2080-12-31');

INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW)
VALUES ('069', 0, 'Wpływy z różnych opłat', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'D');
INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW)
VALUES ('075', 0, 'Dochody z najmu i dzierżawy składników majątkowych', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'D');

INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW)
VALUES ('401', 0, 'Wynagrodzenia osobowe pracowników', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW)
VALUES ('421', 0, 'Zakup materiałów i wyposażenia', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW)
VALUES ('605', 0, 'Wydatki inwestycyjne jednostek budżetowych', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');

INSERT INTO S_PARD4 (PAR4, NAZWA) VALUES ('0', 'bez rozróżnienia źródła');
INSERT INTO S_PARW4 (PAR4, NAZWA) VALUES ('0', 'bez rozróżnienia źródła');

COMMIT;
