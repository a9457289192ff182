-- Structure update from version 6 to 7.
SET NAMES ISO8859_1;
SET SQL DIALECT 3;
SET AUTODDL ON;
CONNECT [ConnectionString] USER 'SYSDBA';

-- @stub WERHATNICHTGESENDET
