-- Structure update from version 50 to 51.
SET NAMES ISO8859_1;
SET SQL DIALECT 3;
CONNECT [ConnectionString] USER 'SYSDBA';
SET AUTODDL ON;

-- @include EXPORTPAESSE
