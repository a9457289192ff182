-- Structure update from version 47 to 48.
SET NAMES ISO8859_1;
SET SQL DIALECT 3;
CONNECT [ConnectionString] USER 'SYSDBA';
SET AUTODDL ON;

-- Deactivating dependencies of objects
-- @stub AVG_SCHUETZE
-- @stub AVG_SCHUETZEALL
-- @stub ERGEBNISTABELLE3
-- @stub EXPORT4_PAARUNGEN
-- @stub EXPORT6_MASCHAFTTBL
-- @stub EXPORT9_ALLEEINZELAVG
-- @stub GETMANNSCHAFTRINGEANDPUNKTE

-- Altering stored procedures (with empty bodies)
-- The empty bodies above already carry the parameter lists in force.

-- Altering stored procedures
-- @include AVG_SCHUETZE
-- @include AVG_SCHUETZEALL
-- @include ERGEBNISTABELLE3
-- @include EXPORT4_PAARUNGEN
-- @stub EXPORT6_MASCHAFTTBL
-- @stub EXPORT9_ALLEEINZELAVG
-- @include GETMANNSCHAFTRINGEANDPUNKTE
