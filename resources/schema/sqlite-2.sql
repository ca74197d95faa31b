-- The kept originals and their index, the revoked claims and the log;
-- made where missing, so older registers gain them and older programs
-- ignore them.
create table if not exists FpFile(id integer primary key autoincrement, fpcode varchar, fpnum varchar, filename varchar, size integer, sha256 varchar, content blob, added varchar);

create index if not exists FpFile_invoice on FpFile(fpcode, fpnum);

create table if not exists FpRevoked(id integer primary key autoincrement, claimid integer, data1 varchar, fptype varchar, fpcode varchar, fpnum varchar, ttamount float, kpdate varchar, chkcode varchar, unknownchkcode varchar, claimant varchar, claimdate varchar, chker varchar, chkdate date, remark varchar, revokedat varchar, revokedby varchar, revokedon varchar, reason varchar);

create table if not exists FpLog(id integer primary key autoincrement, at varchar, osuser varchar, computer varchar, action varchar, fpcode varchar, fpnum varchar, oldvalues varchar, newvalues varchar, reason varchar);
