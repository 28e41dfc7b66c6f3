-- The sister accounting database as the forecast's starting values read it: the yearly
-- reports of revenue (D2) and expenditure (W2) by paragraph, the report headers (SPRAWAKT) and
-- the paragraph groups (S_GRPAR, GRUPYPAR). Years are written with their last two digits.
-- 2008 and 2009: group DB00 holds paragraph 001, group WB00 paragraph 401; paragraph 087 is
-- the sale of property; a row of status 1 and a report of another quarter count for nothing.
CREATE TABLE SPRAWAKT (IDSPRAW INTEGER NOT NULL PRIMARY KEY, ROK CHAR(2), OKRES CHAR(1), CZAST INTEGER, TYPSPR CHAR(1));
CREATE TABLE D2 (IDSPRAW INTEGER, ROK CHAR(2), KWARTAL CHAR(1), STATUS CHAR(1), PAR CHAR(3), R4 NUMERIC(15,2));
CREATE TABLE W2 (IDSPRAW INTEGER, ROK CHAR(2), KWARTAL CHAR(1), STATUS CHAR(1), PAR CHAR(3), R4 NUMERIC(15,2));
CREATE TABLE S_GRPAR (ID_GRPAR INTEGER NOT NULL PRIMARY KEY, KOD CHAR(4));
CREATE TABLE GRUPYPAR (ID_GRPAR INTEGER, PAR CHAR(3));
INSERT INTO S_GRPAR VALUES (1, 'DB00');
INSERT INTO S_GRPAR VALUES (2, 'WB00');
INSERT INTO GRUPYPAR VALUES (1, '001');
INSERT INTO GRUPYPAR VALUES (2, '401');
INSERT INTO SPRAWAKT VALUES (1, '08', '4', 0, 'D');
INSERT INTO SPRAWAKT VALUES (2, '09', '4', 0, 'D');
INSERT INTO SPRAWAKT VALUES (3, '08', '4', 0, 'W');
INSERT INTO SPRAWAKT VALUES (4, '09', '4', 0, 'W');
INSERT INTO SPRAWAKT VALUES (5, '09', '3', 0, 'D');
INSERT INTO D2 VALUES (1, '08', '4', '0', '001', 1000.50);
INSERT INTO D2 VALUES (1, '08', '4', '0', '087', 70.25);
INSERT INTO D2 VALUES (2, '09', '4', '0', '001', 2000.00);
INSERT INTO D2 VALUES (2, '09', '4', '0', '087', 90.00);
INSERT INTO D2 VALUES (2, '09', '4', '1', '001', 555.00);
INSERT INTO D2 VALUES (5, '09', '3', '0', '001', 777.00);
INSERT INTO W2 VALUES (3, '08', '4', '0', '401', 800.00);
INSERT INTO W2 VALUES (4, '09', '4', '0', '401', 1500.75);
