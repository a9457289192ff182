-- Structure update from version 49 to 50.
SET NAMES ISO8859_1;
SET SQL DIALECT 3;
CONNECT [ConnectionString] USER 'SYSDBA';
SET AUTODDL ON;

-- @include EINZELERGEBNISSE2B
