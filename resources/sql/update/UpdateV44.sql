-- Structure update from version 44 to 45.
SET NAMES ISO8859_1;
SET SQL DIALECT 3;
CONNECT [ConnectionString] USER 'SYSDBA';
SET AUTODDL ON;

-- @include EXPORTWETTKAEMPFE
