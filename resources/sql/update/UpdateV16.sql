-- Structure update from version 16 to 17.
SET NAMES ISO8859_1;
SET SQL DIALECT 3;
SET AUTODDL ON;
CONNECT [ConnectionString] USER 'SYSDBA';

-- @stub MANNSCHAFTDURCHSCHNITT
-- @stub STARTS_ST
