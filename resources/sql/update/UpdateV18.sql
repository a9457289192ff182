-- Structure update from version 18 to 19.
SET NAMES ISO8859_1;
SET SQL DIALECT 3;
SET AUTODDL ON;
CONNECT [ConnectionString] USER 'SYSDBA';

-- @stub SCHUETZEWERKAMPFINFO
