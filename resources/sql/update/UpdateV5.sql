-- Structure update from version 5 to 6.
SET NAMES ISO8859_1;
SET SQL DIALECT 3;
SET AUTODDL ON;
CONNECT [ConnectionString] USER 'SYSDBA';

-- @stub UPDATECOUNTRINGE
