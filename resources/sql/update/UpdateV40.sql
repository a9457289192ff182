-- Structure update from version 40 to 41.
SET NAMES ISO8859_1;
SET SQL DIALECT 3;
CONNECT [ConnectionString] USER 'SYSDBA';
SET AUTODDL ON;

-- @stub ERGEBNISTABELLE1
