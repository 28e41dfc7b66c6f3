/*
  The dictionaries of the demo commune "Gmina Zielona Łąka", run by `tarvo-db create --demo` on a
  database brought to the program's schema, in the same transaction as the budget story that the
  tool writes after it (tools/tarvo-db/DemoCommune.cpp): the commune and its units, decision
  makers, the budget years and resolutions, the budget classification the units use (real
  section, chapter and paragraph codes and names), contractors, financing sources, directions and
  income sources, task groups and a few own paragraph groups. The starting accounts come from the
  schema upgrade; here they get the names of the commune's people. Keys come from the triggers;
  rows refer to each other by code.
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

/* The voivodeships of the register, which the structural-funds classification marks its regional
   programmes with. */
INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, NAZWA, DATA_ZAK) VALUES (20000, '02', '00', '00', '0', '0', 'dolnośląskie', DATE '2080-12-31');
INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, NAZWA, DATA_ZAK) VALUES (40000, '04', '00', '00', '0', '0', 'kujawsko-pomorskie', DATE '2080-12-31');
INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, NAZWA, DATA_ZAK) VALUES (60000, '06', '00', '00', '0', '0', 'lubelskie', DATE '2080-12-31');
INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, NAZWA, DATA_ZAK) VALUES (80000, '08', '00', '00', '0', '0', 'lubuskie', DATE '2080-12-31');
INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, NAZWA, DATA_ZAK) VALUES (100000, '10', '00', '00', '0', '0', 'łódzkie', DATE '2080-12-31');
INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, NAZWA, DATA_ZAK) VALUES (120000, '12', '00', '00', '0', '0', 'małopolskie', DATE '2080-12-31');
INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, NAZWA, DATA_ZAK) VALUES (140000, '14', '00', '00', '0', '0', 'mazowieckie', DATE '2080-12-31');
INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, NAZWA, DATA_ZAK) VALUES (160000, '16', '00', '00', '0', '0', 'opolskie', DATE '2080-12-31');
INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, NAZWA, DATA_ZAK) VALUES (180000, '18', '00', '00', '0', '0', 'podkarpackie', DATE '2080-12-31');
INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, NAZWA, DATA_ZAK) VALUES (200000, '20', '00', '00', '0', '0', 'podlaskie', DATE '2080-12-31');
INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, NAZWA, DATA_ZAK) VALUES (220000, '22', '00', '00', '0', '0', 'pomorskie', DATE '2080-12-31');
INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, NAZWA, DATA_ZAK) VALUES (240000, '24', '00', '00', '0', '0', 'śląskie', DATE '2080-12-31');
INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, NAZWA, DATA_ZAK) VALUES (260000, '26', '00', '00', '0', '0', 'świętokrzyskie', DATE '2080-12-31');
INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, NAZWA, DATA_ZAK) VALUES (280000, '28', '00', '00', '0', '0', 'warmińsko-mazurskie', DATE '2080-12-31');
INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, NAZWA, DATA_ZAK) VALUES (300000, '30', '00', '00', '0', '0', 'wielkopolskie', DATE '2080-12-31');
INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, NAZWA, DATA_ZAK) VALUES (320000, '32', '00', '00', '0', '0', 'zachodniopomorskie', DATE '2080-12-31');

INSERT INTO PB_S_JB_TYPY (TYP_JB, NAZWA, RODZAJ, BUDZET) VALUES ('UG', 'Urząd gminy', 0, 0);
INSERT INTO PB_S_JB_TYPY (TYP_JB, NAZWA, RODZAJ, BUDZET) VALUES ('OS', 'Oświata i wychowanie', 0, 0);
INSERT INTO PB_S_JB_TYPY (TYP_JB, NAZWA, RODZAJ, BUDZET) VALUES ('PS', 'Pomoc społeczna', 0, 0);
INSERT INTO PB_S_JB_TYPY (TYP_JB, NAZWA, RODZAJ, BUDZET) VALUES ('KU', 'Kultura', 0, 0);

INSERT INTO PB_S_JB (ID_JB, ID_PARENT, KOD_JB, TYP_JB, SKROT, NAZWA, MIASTO, ULICA, PNA, POCZTA, TEL1,
                     EMAIL, REGON, WK, PK, GK, GT, PT, KIEROWNIK_F, KIEROWNIK, KSIEGOWY_F, KSIEGOWY)
VALUES (0, 0, 'UG', 'UG', 'Urząd Gminy', 'Urząd Gminy w Zielonej Łące', 'Zielona Łąka',
        'ul. Żeromskiego 1', '26-800', 'Zielona Łąka', '48 613 20 10', 'ug@zielonalaka.example.pl',
        '670223451', '14', '01', '02', '3', '0', 'Burmistrz', 'Grażyna Wójcik',
        'Skarbnik Gminy', 'Jadwiga Łęcka');

INSERT INTO PB_S_JB (ID_JB, ID_PARENT, KOD_JB, TYP_JB, SKROT, NAZWA, MIASTO, ULICA, PNA, POCZTA, TEL1,
                     REGON, KIEROWNIK_F, KIEROWNIK, KSIEGOWY_F, KSIEGOWY)
VALUES (0, 0, 'SP1', 'OS', 'SP nr 1', 'Szkoła Podstawowa nr 1 im. Marii Skłodowskiej-Curie',
        'Zielona Łąka', 'ul. Szkolna 5', '26-800', 'Zielona Łąka', '48 613 21 15', '670223523',
        'Dyrektor', 'Paweł Żurawski', 'Główna księgowa', 'Bożena Świątek');

INSERT INTO PB_S_JB (ID_JB, ID_PARENT, KOD_JB, TYP_JB, SKROT, NAZWA, MIASTO, ULICA, PNA, POCZTA, TEL1,
                     REGON, KIEROWNIK_F, KIEROWNIK, KSIEGOWY_F, KSIEGOWY)
VALUES (0, 0, 'PRZ', 'OS', 'Przedszkole', 'Przedszkole Samorządowe „Słoneczko”', 'Zielona Łąka',
        'ul. Różana 12', '26-800', 'Zielona Łąka', '48 613 22 40', '670223546',
        'Dyrektor', 'Małgorzata Kępińska', 'Księgowa', 'Ewa Dąbrowska');

INSERT INTO PB_S_JB (ID_JB, ID_PARENT, KOD_JB, TYP_JB, SKROT, NAZWA, MIASTO, ULICA, PNA, POCZTA, TEL1,
                     REGON, KIEROWNIK_F, KIEROWNIK, KSIEGOWY_F, KSIEGOWY)
VALUES (0, 0, 'GOPS', 'PS', 'GOPS', 'Gminny Ośrodek Pomocy Społecznej w Zielonej Łące',
        'Zielona Łąka', 'ul. Kościuszki 3', '26-800', 'Zielona Łąka', '48 613 23 05', '670223569',
        'Kierownik', 'Łukasz Ślęzak', 'Główna księgowa', 'Zofia Gąsior');

INSERT INTO PB_S_JB (ID_JB, ID_PARENT, KOD_JB, TYP_JB, SKROT, NAZWA, MIASTO, ULICA, PNA, POCZTA, TEL1,
                     REGON, KIEROWNIK_F, KIEROWNIK, KSIEGOWY_F, KSIEGOWY)
VALUES (0, 0, 'SP2', 'OS', 'SP Dąbrówka', 'Szkoła Podstawowa im. Jana Kochanowskiego w Dąbrówce',
        'Dąbrówka', 'Dąbrówka 41', '26-803', 'Zielona Łąka', '48 613 44 02', '670223581',
        'Dyrektor', 'Halina Wiśniewska', 'Księgowa', 'Ewa Dąbrowska');

INSERT INTO PB_S_JB (ID_JB, ID_PARENT, KOD_JB, TYP_JB, SKROT, NAZWA, MIASTO, ULICA, PNA, POCZTA, TEL1,
                     REGON, KIEROWNIK_F, KIEROWNIK, KSIEGOWY_F, KSIEGOWY)
VALUES (0, 0, 'GOK', 'KU', 'GOK', 'Gminny Ośrodek Kultury w Zielonej Łące', 'Zielona Łąka',
        'ul. Parkowa 2', '26-800', 'Zielona Łąka', '48 613 25 50', '670223604',
        'Dyrektor', 'Tomasz Nowicki', 'Księgowa', 'Irena Pawlak');

/* Each unit is its own parent, as the units window makes them. */
UPDATE PB_S_JB SET ID_PARENT = ID_JB;

INSERT INTO PB_DECYDENCI (ID_DECYD, KOD, SKROT, NAZWA, TYP_U, DATA_OD, DATA_DO)
VALUES (0, 'RG', 'Rada Gminy', 'Rada Gminy Zielona Łąka', 'uchwała',
        DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO PB_DECYDENCI (ID_DECYD, KOD, SKROT, NAZWA, TYP_U, DATA_OD, DATA_DO)
VALUES (0, 'BURM', 'Burmistrz', 'Burmistrz Zielonej Łąki', 'zarządzenie',
        DATE '2001-01-01', DATE '2080-12-31');

INSERT INTO PB_LATA (ROKB) VALUES ('2026');
INSERT INTO PB_LATA (ROKB) VALUES ('2027');

/* Last year: the budget resolution of December and a change in March, both adopted; this year:
   the project of the budget resolution. */
INSERT INTO PB_UCHWALY_N (ID_UCHWALY, ROKB, STATUS, TYPSPR, PODTYP, KOLEJ_U, STATUS_H, DATAROZP, DATAZATW,
                          DATA_U, DATA_UOD, NR_U, TRESC_U, ID_DECYD)
SELECT GEN_ID(GEN_PB, 1), '2026', 9, 'PB', 0, 1, 1, DATE '2025-11-14', DATE '2025-12-18',
       DATE '2025-12-18', DATE '2026-01-01', 'XXI/145/2025',
       'w sprawie uchwały budżetowej Gminy Zielona Łąka na rok 2026', ID_DECYD
  FROM PB_DECYDENCI WHERE KOD = 'RG';

INSERT INTO PB_UCHWALY_N (ID_UCHWALY, ROKB, STATUS, TYPSPR, PODTYP, KOLEJ_U, STATUS_H, DATAROZP, DATAZATW,
                          DATA_U, DATA_UOD, NR_U, TRESC_U, ID_DECYD)
SELECT GEN_ID(GEN_PB, 1), '2026', 9, 'KP', 2, 1, 1, DATE '2026-03-02', DATE '2026-03-26',
       DATE '2026-03-26', DATE '2026-03-26', 'XXV/171/2026',
       'w sprawie zmian w budżecie gminy na rok 2026', ID_DECYD
  FROM PB_DECYDENCI WHERE KOD = 'RG';

INSERT INTO PB_UCHWALY_N (ID_UCHWALY, ROKB, STATUS, TYPSPR, PODTYP, KOLEJ_U, STATUS_H, DATAROZP,
                          DATA_U, DATA_UOD, NR_U, TRESC_U, ID_DECYD)
SELECT GEN_ID(GEN_PB, 1), '2027', 1, 'PB', 8, 1, 1, DATE '2026-10-01',
       DATE '2026-11-13', DATE '2027-01-01', 'projekt/2027',
       'projekt uchwały budżetowej Gminy Zielona Łąka na rok 2027', ID_DECYD
  FROM PB_DECYDENCI WHERE KOD = 'BURM';

/* The multi-year financial forecast: last year's adopted with the budget, this year's project with
   the budget's project. */
INSERT INTO PB_UCHWALY_N (ID_UCHWALY, ROKB, STATUS, TYPSPR, PODTYP, KOLEJ_U, STATUS_H, DATAROZP, DATAZATW,
                          DATA_U, DATA_UOD, NR_U, TRESC_U, ID_DECYD)
SELECT GEN_ID(GEN_PB, 1), '2026', 9, 'PW', 0, 1, 1, DATE '2025-11-14', DATE '2025-12-18',
       DATE '2025-12-18', DATE '2026-01-01', 'XXI/146/2025',
       'w sprawie Wieloletniej Prognozy Finansowej Gminy Zielona Łąka na lata 2026-2035', ID_DECYD
  FROM PB_DECYDENCI WHERE KOD = 'RG';

INSERT INTO PB_UCHWALY_N (ID_UCHWALY, ROKB, STATUS, TYPSPR, PODTYP, KOLEJ_U, STATUS_H, DATAROZP,
                          DATA_U, DATA_UOD, NR_U, TRESC_U, ID_DECYD)
SELECT GEN_ID(GEN_PB, 1), '2027', 1, 'PW', 8, 1, 1, DATE '2026-10-01',
       DATE '2026-11-13', DATE '2027-01-01', 'projekt WPF/2027',
       'projekt uchwały w sprawie Wieloletniej Prognozy Finansowej Gminy Zielona Łąka na lata 2027-2036', ID_DECYD
  FROM PB_DECYDENCI WHERE KOD = 'BURM';

/* The budget classification the units use: sections, chapters, income and expenditure paragraphs
   (three digits; the fourth digit apart). */
INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON) VALUES ('010', 0, 'Rolnictwo i łowiectwo', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON) VALUES ('600', 0, 'Transport i łączność', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON) VALUES ('700', 0, 'Gospodarka mieszkaniowa', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON) VALUES ('750', 0, 'Administracja publiczna', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON) VALUES ('756', 0, 'Dochody od osób prawnych, od osób fizycznych i od innych jednostek nieposiadających osobowości prawnej oraz wydatki związane z ich poborem', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON) VALUES ('758', 0, 'Różne rozliczenia', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON) VALUES ('801', 0, 'Oświata i wychowanie', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON) VALUES ('852', 0, 'Pomoc społeczna', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON) VALUES ('855', 0, 'Rodzina', DATE '2017-01-01', DATE '2080-12-31');
INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON) VALUES ('900', 0, 'Gospodarka komunalna i ochrona środowiska', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON) VALUES ('921', 0, 'Kultura i ochrona dziedzictwa narodowego', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON) VALUES ('926', 0, 'Kultura fizyczna', DATE '2001-01-01', DATE '2080-12-31');

INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('010', '01010', 0, 'Infrastruktura wodociągowa wsi', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('010', '01095', 0, 'Pozostała działalność', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('600', '60016', 0, 'Drogi publiczne gminne', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('600', '60095', 0, 'Pozostała działalność', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('700', '70005', 0, 'Gospodarka gruntami i nieruchomościami', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('750', '75011', 0, 'Urzędy wojewódzkie', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('750', '75022', 0, 'Rady gmin (miast i miast na prawach powiatu)', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('750', '75023', 0, 'Urzędy gmin (miast i miast na prawach powiatu)', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('750', '75075', 0, 'Promocja jednostek samorządu terytorialnego', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('756', '75615', 0, 'Wpływy z podatku rolnego, podatku leśnego, podatku od czynności cywilnoprawnych, podatków i opłat lokalnych od osób prawnych i innych jednostek organizacyjnych', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('756', '75616', 0, 'Wpływy z podatku rolnego, podatku leśnego, podatku od spadków i darowizn, podatku od czynności cywilnoprawnych oraz podatków i opłat lokalnych od osób fizycznych', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('756', '75621', 0, 'Udziały gmin w podatkach stanowiących dochód budżetu państwa', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('758', '75801', 0, 'Część oświatowa subwencji ogólnej dla jednostek samorządu terytorialnego', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('758', '75807', 0, 'Część wyrównawcza subwencji ogólnej dla gmin', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('758', '75818', 0, 'Rezerwy ogólne i celowe', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('801', '80101', 0, 'Szkoły podstawowe', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('801', '80104', 0, 'Przedszkola', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('801', '80113', 0, 'Dowożenie uczniów do szkół', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('801', '80146', 0, 'Dokształcanie i doskonalenie nauczycieli', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('801', '80148', 0, 'Stołówki szkolne i przedszkolne', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('852', '85214', 0, 'Zasiłki okresowe, celowe i pomoc w naturze oraz składki na ubezpieczenia emerytalne i rentowe', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('852', '85219', 0, 'Ośrodki pomocy społecznej', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('852', '85228', 0, 'Usługi opiekuńcze i specjalistyczne usługi opiekuńcze', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('855', '85502', 0, 'Świadczenia rodzinne, świadczenie z funduszu alimentacyjnego oraz składki na ubezpieczenia emerytalne i rentowe z ubezpieczenia społecznego', DATE '2017-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('900', '90002', 0, 'Gospodarka odpadami komunalnymi', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('900', '90015', 0, 'Oświetlenie ulic, placów i dróg', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('921', '92109', 0, 'Domy i ośrodki kultury, świetlice i kluby', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('921', '92116', 0, 'Biblioteki', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('926', '92601', 0, 'Obiekty sportowe', DATE '2001-01-01', DATE '2080-12-31');
INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES ('926', '92695', 0, 'Pozostała działalność', DATE '2001-01-01', DATE '2080-12-31');

INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('001', 0, 'Wpływy z podatku dochodowego od osób fizycznych', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'D');
INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('031', 0, 'Wpływy z podatku od nieruchomości', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'D');
INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('032', 0, 'Wpływy z podatku rolnego', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'D');
INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('033', 0, 'Wpływy z podatku leśnego', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'D');
INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('034', 0, 'Wpływy z podatku od środków transportowych', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'D');
INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('049', 0, 'Wpływy z innych lokalnych opłat pobieranych przez jednostki samorządu terytorialnego na podstawie odrębnych ustaw', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'D');
INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('069', 0, 'Wpływy z różnych opłat', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'D');
INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('075', 0, 'Dochody z najmu i dzierżawy składników majątkowych Skarbu Państwa, jednostek samorządu terytorialnego lub innych jednostek zaliczanych do sektora finansów publicznych oraz innych umów o podobnym charakterze', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'D');
INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('077', 0, 'Wpłaty z tytułu odpłatnego nabycia prawa własności oraz prawa użytkowania wieczystego nieruchomości', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'D');
INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('083', 0, 'Wpływy z usług', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'D');
INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('092', 0, 'Pozostałe odsetki', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'D');
INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('097', 0, 'Wpływy z różnych dochodów', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'D');
INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('201', 0, 'Dotacje celowe otrzymane z budżetu państwa na realizację zadań bieżących z zakresu administracji rządowej oraz innych zadań zleconych gminie (związkom gmin, związkom powiatowo-gminnym) ustawami', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'D');
INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('203', 0, 'Dotacje celowe otrzymane z budżetu państwa na realizację własnych zadań bieżących gmin (związków gmin, związków powiatowo-gminnych)', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'D');
INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('292', 0, 'Subwencje ogólne z budżetu państwa', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'D');
INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('629', 0, 'Dotacje celowe otrzymane z budżetu państwa na realizację inwestycji i zakupów inwestycyjnych własnych gmin (związków gmin, związków powiatowo-gminnych)', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'D');
INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('952', 0, 'Przychody z zaciągniętych pożyczek i kredytów na rynku krajowym', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'P');
INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('955', 0, 'Przychody z innych rozliczeń krajowych', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'P');

INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('248', 0, 'Dotacja podmiotowa z budżetu dla samorządowej instytucji kultury', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('302', 0, 'Wydatki osobowe niezaliczone do wynagrodzeń', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('303', 0, 'Różne wydatki na rzecz osób fizycznych', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('311', 0, 'Świadczenia społeczne', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('401', 0, 'Wynagrodzenia osobowe pracowników', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('404', 0, 'Dodatkowe wynagrodzenie roczne', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('411', 0, 'Składki na ubezpieczenia społeczne', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('412', 0, 'Składki na Fundusz Pracy oraz Fundusz Solidarnościowy', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('417', 0, 'Wynagrodzenia bezosobowe', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('421', 0, 'Zakup materiałów i wyposażenia', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('422', 0, 'Zakup środków żywności', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('424', 0, 'Zakup środków dydaktycznych i książek', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('426', 0, 'Zakup energii', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('427', 0, 'Zakup usług remontowych', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('428', 0, 'Zakup usług zdrowotnych', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('430', 0, 'Zakup usług pozostałych', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('436', 0, 'Opłaty z tytułu zakupu usług telekomunikacyjnych', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('441', 0, 'Podróże służbowe krajowe', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('443', 0, 'Różne opłaty i składki', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('444', 0, 'Odpisy na zakładowy fundusz świadczeń socjalnych', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('470', 0, 'Szkolenia pracowników niebędących członkami korpusu służby cywilnej', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('481', 0, 'Rezerwy', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('605', 0, 'Wydatki inwestycyjne jednostek budżetowych', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('606', 0, 'Wydatki na zakupy inwestycyjne jednostek budżetowych', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('811', 0, 'Odsetki od samorządowych papierów wartościowych lub zaciągniętych przez jednostkę samorządu terytorialnego kredytów i pożyczek', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'W');
INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW) VALUES ('992', 0, 'Spłaty otrzymanych krajowych pożyczek i kredytów', 'GPW', DATE '2001-01-01', DATE '2080-12-31', 'R');

INSERT INTO S_PARD4 (PAR4, NAZWA) VALUES ('0', 'dochody bez rozróżnienia źródła');
INSERT INTO S_PARD4 (PAR4, NAZWA) VALUES ('7', 'środki, o których mowa w art. 5 ust. 1 pkt 2 i 3 ustawy');
INSERT INTO S_PARD4 (PAR4, NAZWA) VALUES ('9', 'środki z innych źródeł');
INSERT INTO S_PARW4 (PAR4, NAZWA) VALUES ('0', 'wydatki bez rozróżnienia źródła');
INSERT INTO S_PARW4 (PAR4, NAZWA) VALUES ('7', 'finansowanie programu ze środków, o których mowa w art. 5 ust. 1 pkt 2 i 3 ustawy');
INSERT INTO S_PARW4 (PAR4, NAZWA) VALUES ('8', 'współfinansowanie programu z budżetu państwa');
INSERT INTO S_PARW4 (PAR4, NAZWA) VALUES ('9', 'współfinansowanie programu ze środków własnych jednostki samorządu terytorialnego');

/* Contractors. */
INSERT INTO PB_S_KONTR_TYPY (TYP_KONTR, NAZWA) VALUES ('FI', 'Firmy');
INSERT INTO PB_S_KONTR_TYPY (TYP_KONTR, NAZWA) VALUES ('IN', 'Instytucje');
INSERT INTO PB_S_KONTR (ID_KONTR, KOD_KONTR, NIP, NAZWA, TYP_KONTR, KONTO)
VALUES (0, 'DROG', '7981457230', 'Przedsiębiorstwo Robót Drogowych „Trakt” Sp. z o.o.', 'FI', '12 1020 4391 0000 6302 0012 3456');
INSERT INTO PB_S_KONTR (ID_KONTR, KOD_KONTR, NIP, NAZWA, TYP_KONTR, KONTO)
VALUES (0, 'ENER', '5260250274', 'Energia Mazowsze S.A.', 'FI', '45 1240 1037 1111 0010 2345 6789');
INSERT INTO PB_S_KONTR (ID_KONTR, KOD_KONTR, NIP, NAZWA, TYP_KONTR, KONTO)
VALUES (0, 'ODPAD', '7962874512', 'Zakład Usług Komunalnych „Czysta Gmina” s.c.', 'FI', '78 9107 1021 2001 0000 5678 0001');
INSERT INTO PB_S_KONTR (ID_KONTR, KOD_KONTR, NIP, NAZWA, TYP_KONTR, KONTO)
VALUES (0, 'GBP', '7982104455', 'Gminna Biblioteka Publiczna w Zielonej Łące', 'IN', '31 9107 1021 2001 0000 1122 0001');

/* Financing sources (Z), directions (K) and income sources (D); the types come with the schema. The
   sources' origin (POCHODZENIE): 1 the national budget, 2 the Union, 3 other funds. */
INSERT INTO PB_S_ZRFIN (ID_ZRFIN, PRZEPLYW, KOD_ZRFIN, SKROT, NAZWA, ID_TYP, POCHODZENIE)
SELECT 0, 'Z', 'BG', 'Budżet gminy', 'Środki własne budżetu gminy', ID_TYP, 1 FROM PB_S_TYPY_ZRFIN WHERE KOD = 'BG';
INSERT INTO PB_S_ZRFIN (ID_ZRFIN, PRZEPLYW, KOD_ZRFIN, SKROT, NAZWA, ID_TYP, POCHODZENIE)
SELECT 0, 'Z', 'BP', 'Dotacja BP', 'Dotacja celowa z budżetu państwa', ID_TYP, 1 FROM PB_S_TYPY_ZRFIN WHERE KOD = 'BP';
INSERT INTO PB_S_ZRFIN (ID_ZRFIN, PRZEPLYW, KOD_ZRFIN, SKROT, NAZWA, ID_TYP, POCHODZENIE)
SELECT 0, 'Z', 'UE', 'EFRR', 'Europejski Fundusz Rozwoju Regionalnego – program regionalny', ID_TYP, 2 FROM PB_S_TYPY_ZRFIN WHERE KOD = 'UE';
INSERT INTO PB_S_ZRFIN (ID_ZRFIN, PRZEPLYW, KOD_ZRFIN, SKROT, NAZWA, ID_TYP, POCHODZENIE)
SELECT 0, 'Z', 'KRED', 'Kredyt bankowy', 'Kredyt długoterminowy na wkład własny gminy', ID_TYP, 1 FROM PB_S_TYPY_ZRFIN WHERE KOD = 'BG';
INSERT INTO PB_S_ZRFIN (ID_ZRFIN, PRZEPLYW, KOD_ZRFIN, SKROT, NAZWA, ID_TYP, POCHODZENIE)
SELECT 0, 'Z', 'PREF', 'Prefinansowanie BP', 'Pożyczka z budżetu państwa na prefinansowanie projektu unijnego', ID_TYP, 2
FROM PB_S_TYPY_ZRFIN WHERE KOD = 'UE';
INSERT INTO PB_S_ZRFIN (ID_ZRFIN, PRZEPLYW, KOD_ZRFIN, SKROT, NAZWA, ID_TYP, POCHODZENIE)
SELECT 0, 'Z', 'WFOS', 'Dotacja WFOŚiGW', 'Dotacja Wojewódzkiego Funduszu Ochrony Środowiska i Gospodarki Wodnej', ID_TYP, 3
FROM PB_S_TYPY_ZRFIN WHERE KOD = 'Niekwalifikowane';

/* Categories of intervention of the Union's funds. */
INSERT INTO PB_S_KATEGORIE_UE (ID_KAT, KOD, NAZWA, DATA_OD, DATA_DO)
VALUES (0, '013', 'Renowacja infrastruktury publicznej pod kątem efektywności energetycznej', DATE '2014-01-01', DATE '2080-12-31');
INSERT INTO PB_S_KATEGORIE_UE (ID_KAT, KOD, NAZWA, DATA_OD, DATA_DO)
VALUES (0, '034', 'Inne przebudowane lub zmodernizowane drogi (autostrady, drogi krajowe, regionalne lub lokalne)', DATE '2014-01-01',
        DATE '2080-12-31');
INSERT INTO PB_S_KATEGORIE_UE (ID_KAT, KOD, NAZWA, DATA_OD, DATA_DO)
VALUES (0, '049', 'Infrastruktura edukacyjna w zakresie szkolnictwa podstawowego i średniego', DATE '2014-01-01', DATE '2080-12-31');
INSERT INTO PB_S_KATEGORIE_UE (ID_KAT, KOD, NAZWA, DATA_OD, DATA_DO)
VALUES (0, '055', 'Pozostała infrastruktura społeczna przyczyniająca się do rozwoju regionalnego i lokalnego', DATE '2014-01-01',
        DATE '2080-12-31');
INSERT INTO PB_S_ZRFIN (ID_ZRFIN, PRZEPLYW, KOD_ZRFIN, SKROT, NAZWA, ID_TYP)
SELECT 0, 'K', 'INW', 'Inwestycje', 'Wydatki inwestycyjne gminy', ID_TYP FROM PB_S_TYPY_ZRFIN WHERE KOD = 'BG';
INSERT INTO PB_S_ZRFIN (ID_ZRFIN, PRZEPLYW, KOD_ZRFIN, SKROT, NAZWA, ID_TYP)
SELECT 0, 'K', 'BIEZ', 'Bieżące', 'Wydatki bieżące jednostek', ID_TYP FROM PB_S_TYPY_ZRFIN WHERE KOD = 'BG';
INSERT INTO PB_S_ZRFIN (ID_ZRFIN, PRZEPLYW, KOD_ZRFIN, SKROT, NAZWA, ID_TYP)
SELECT 0, 'D', 'PODAT', 'Podatki lokalne', 'Podatki i opłaty lokalne', ID_TYP FROM PB_S_TYPY_ZRFIN WHERE KOD = 'BG';
INSERT INTO PB_S_ZRFIN (ID_ZRFIN, PRZEPLYW, KOD_ZRFIN, SKROT, NAZWA, ID_TYP)
SELECT 0, 'D', 'SUBW', 'Subwencje', 'Subwencja ogólna z budżetu państwa', ID_TYP FROM PB_S_TYPY_ZRFIN WHERE KOD = 'BP';

/* Task groups: the statutory ones and three of the commune's own (two of expenditure, one of income). */
INSERT INTO PB_S_GRUPYZ (ID_GRZ, KOD, NAZWA, DATA_OD, DATA_DO, KOD_0, TYP_GR, PRZEPLYW)
VALUES (0, '100', 'Zadania własne', DATE '2001-01-01', DATE '2080-12-31', '100', 1, 'W');
INSERT INTO PB_S_GRUPYZ (ID_GRZ, KOD, NAZWA, DATA_OD, DATA_DO, KOD_0, TYP_GR, PRZEPLYW)
VALUES (0, '200', 'Zadania zlecone z zakresu administracji rządowej', DATE '2001-01-01', DATE '2080-12-31', '200', 1, 'W');
INSERT INTO PB_S_GRUPYZ (ID_GRZ, KOD, NAZWA, DATA_OD, DATA_DO, KOD_0, TYP_GR, PRZEPLYW)
VALUES (0, '300', 'Zadania realizowane na podstawie porozumień', DATE '2001-01-01', DATE '2080-12-31', '300', 1, 'W');
INSERT INTO PB_S_GRUPYZ (ID_GRZ, KOD, NAZWA, DATA_OD, DATA_DO, KOD_0, TYP_GR, PRZEPLYW)
VALUES (0, 'OSW', 'Oświata gminna', DATE '2025-01-01', DATE '2080-12-31', 'OSW', 0, 'W');
INSERT INTO PB_S_GRUPYZ (ID_GRZ, KOD, NAZWA, DATA_OD, DATA_DO, KOD_0, TYP_GR, PRZEPLYW)
VALUES (0, 'INW', 'Inwestycje gminy', DATE '2025-01-01', DATE '2080-12-31', 'INW', 0, 'W');
INSERT INTO PB_S_GRUPYZ (ID_GRZ, KOD, NAZWA, DATA_OD, DATA_DO, KOD_0, TYP_GR, PRZEPLYW)
VALUES (0, 'MIEN', 'Dochody z mienia gminy', DATE '2025-01-01', DATE '2080-12-31', 'MIEN', 0, 'D');

/* Own paragraph groups beside the standard ones of 2010 (added by the tool): a print group of
   salaries and a schedule group of utilities. */
INSERT INTO PB_S_GRUPY_PAR_X (ID_GRPAR, PRZEPLYW, KOD_GRPAR, NAZWA, DATA_OD, DATA_DO, PARENT, KOD_R, LEVEL_GRP,
                              ROK_OD, ROK_DO, RODZAJ, PAR4G, PAR4GSET, WPF, KOD_0)
VALUES (0, 'W', 'WYN', 'Wynagrodzenia i składki od nich naliczane', DATE '2020-01-01', DATE '2080-12-31', 0, 'WYN', 0,
        '2020', '2080', 0, 0, '0123456789', 'N', 'WYN');
INSERT INTO PB_GRUPY_PAR (PAR, ID_GRPAR, DATA_OD, DATA_DO, HIST)
SELECT p.PAR, g.ID_GRPAR, DATE '2020-01-01', DATE '2080-12-31', 0 FROM PB_S_GRUPY_PAR_X g, S_PARW p
 WHERE g.KOD_GRPAR = 'WYN' AND p.PAR IN ('401', '404', '411', '412', '417');
INSERT INTO PB_S_GRUPY_PAR_X (ID_GRPAR, PRZEPLYW, KOD_GRPAR, NAZWA, DATA_OD, DATA_DO, PARENT, KOD_R, LEVEL_GRP,
                              ROK_OD, ROK_DO, RODZAJ, PAR4G, PAR4GSET, WPF, KOD_0)
VALUES (0, 'W', 'MEDIA', 'Energia i usługi komunalne', DATE '2020-01-01', DATE '2080-12-31', 0, 'MEDIA', 0,
        '2020', '2080', 1, 0, '0123456789', 'N', 'MEDIA');
INSERT INTO PB_GRUPY_PAR (PAR, ID_GRPAR, DATA_OD, DATA_DO, HIST)
SELECT p.PAR, g.ID_GRPAR, DATE '2020-01-01', DATE '2080-12-31', 0 FROM PB_S_GRUPY_PAR_X g, S_PARW p
 WHERE g.KOD_GRPAR = 'MEDIA' AND p.PAR IN ('426', '430', '436');

/* The starting accounts of the schema upgrade named as the office's people, so that the main
   window's title ends with the name of the one signed in. */
UPDATE USER_ SET IMIE = 'Tomasz', NAZWISKO = 'Kalinowski' WHERE USERID = 'ADM';
UPDATE USER_ SET IMIE = 'Marta', NAZWISKO = 'Sikora' WHERE USERID = 'KSIE';
UPDATE USER_ SET IMIE = 'Piotr', NAZWISKO = 'Nowicki' WHERE USERID = 'OPER';
UPDATE USER_ SET IMIE = 'Jadwiga', NAZWISKO = 'Łęcka' WHERE USERID = 'SKAR';
