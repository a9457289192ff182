-- The one settings row: structure version 51, no active season, the check switches at their
-- defaults.
INSERT INTO EINSTELLUNGEN (DBVERSION) VALUES (51);
COMMIT WORK;
