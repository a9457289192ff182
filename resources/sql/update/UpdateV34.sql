-- Structure update from version 34 to 35.
SET NAMES ISO8859_1;
SET SQL DIALECT 3;
SET AUTODDL ON;
CONNECT [ConnectionString] USER 'SYSDBA';

-- @stub HEIMRECHSPIEGEL
