-- The import looks up the stored report of a pairing from one club and side before it
-- files a new one (the resend rule); the pool list and the transfer go by the pairing.
CREATE INDEX IX_IMPORTMLDHEADER_SENDER ON IMPORTMLDHEADER (WETTKAMPF_ID, VEREINNR, ERGEBNISTYP);
COMMIT WORK;
