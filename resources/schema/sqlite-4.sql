-- Each kept file names the claim row it was written with (the files of
-- before are bound to the first claim of their invoice), and the log has
-- room for a server role.
alter table FpFile add column claimid integer;

update FpFile set claimid = (select m.id from FpMain m where m.fpcode = FpFile.fpcode and m.fpnum = FpFile.fpnum order by m.id limit 1) where claimid is null and id = (select min(g.id) from FpFile g where g.fpcode = FpFile.fpcode and g.fpnum = FpFile.fpnum);

create index if not exists FpFile_claim on FpFile(claimid);

alter table FpLog add column dbuser varchar;
