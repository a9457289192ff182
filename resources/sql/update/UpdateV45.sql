-- Structure update from version 45 to 46.
SET NAMES ISO8859_1;
SET SQL DIALECT 3;
CONNECT [ConnectionString] USER 'SYSDBA';
SET AUTODDL ON;

-- @stub EXPORT1_SAISONEN
