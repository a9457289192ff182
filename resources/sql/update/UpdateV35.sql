-- Structure update from version 35 to 36.
SET NAMES ISO8859_1;
SET SQL DIALECT 3;
SET AUTODDL ON;
CONNECT [ConnectionString] USER 'SYSDBA';

-- @include HEIMRECHSPIEGEL
