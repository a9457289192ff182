-- Structure update from version 12 to 13.
SET NAMES ISO8859_1;
SET SQL DIALECT 3;
SET AUTODDL ON;
CONNECT [ConnectionString] USER 'SYSDBA';

-- @stub ERGEBNISTABELLE1
