/* The accounting module's tables as far as this system reads them: only the columns its
   statements name. The accounting module is another program that may share the database; the
   tests create these tables themselves, the program never does. */

CREATE TABLE FK_S_DOKUMENTY (
  ID   INTEGER NOT NULL PRIMARY KEY,
  KOD  VARCHAR(10)
);

CREATE TABLE FK_S_STATUSY (
  ID                INTEGER NOT NULL PRIMARY KEY,
  CZY_USUNIETY      CHAR(1),
  CZY_ZATWIERDZONY  CHAR(1)
);

CREATE TABLE FK_DOKUMENTY (
  ID              INTEGER NOT NULL PRIMARY KEY,
  ID_PIERWOTNY    INTEGER,
  ID_JB           INTEGER,
  NUMER           VARCHAR(60),
  DATA_DOK        DATE,
  DATA_OD         DATE,
  DATA_DO         DATE,
  WERSJA          INTEGER,
  ID_S_TYPY_WPF   INTEGER,
  ID_S_DOKUMENTY  INTEGER,
  STATUS          INTEGER
);

CREATE TABLE FK_TERMINY (
  ID            INTEGER NOT NULL PRIMARY KEY,
  ID_DOKUMENTY  INTEGER,
  TERMIN        DATE
);

CREATE TABLE FK_DEKRETACJA (
  ID          INTEGER NOT NULL PRIMARY KEY,
  ID_TERMINY  INTEGER,
  KWOTA       DOUBLE PRECISION,
  PAR         VARCHAR(3)
);

CREATE TABLE FK_ZR_FIN (
  ID_DEKRETACJA  INTEGER NOT NULL,
  ID_ZR_FIN      INTEGER NOT NULL,
  KWOTA          DOUBLE PRECISION
);

COMMIT;
