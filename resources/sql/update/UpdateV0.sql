-- Structure update from version 0 to 1.
SET NAMES ISO8859_1;
SET SQL DIALECT 3;
SET AUTODDL ON;
CONNECT [ConnectionString] USER 'SYSDBA';

