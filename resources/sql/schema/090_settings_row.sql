-- The one settings row: structure version 51, no active season, the check switches at their
-- defaults.
INSERT INTO EINSTELLUNGEN (DBVERSION) VALUES (51);

-- The fallback printer definition, so that a new database can print and write its files at
-- once: the default printer (no name), A4, portrait, 10 mm margins.
INSERT INTO DRUCKER (FORMULAR, DRUCKERNAME, PAPIERFORMAT, PAPIERINDEX, RAND_LINKS, RAND_RECHTS, RAND_OBEN,
                     RAND_UNTEN, DUPLIKATE, DUPLEX, AUSRICHTUNG)
VALUES ('rfStandartdrucker', '', 'A4', 9, 10, 10, 10, 10, 0, 0, 0);
COMMIT WORK;
