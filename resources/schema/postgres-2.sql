-- The kept originals, the revoked claims and the log.
-- unless: select to_regclass('fpfile') is not null
create table if not exists FpFile(id bigserial primary key, fpcode varchar, fpnum varchar, filename varchar, size bigint, sha256 varchar, content bytea, added varchar);

-- unless: select to_regclass('fpfile_invoice') is not null
create index if not exists fpfile_invoice on FpFile(fpcode, fpnum);

-- unless: select to_regclass('fprevoked') is not null
create table if not exists FpRevoked(id bigserial primary key, claimid bigint, data1 varchar, fptype varchar, fpcode varchar, fpnum varchar, ttamount varchar, kpdate varchar, chkcode varchar, unknownchkcode varchar, claimant varchar, claimdate varchar, chker varchar, chkdate date, remark varchar, revokedat varchar, revokedby varchar, revokedon varchar, reason varchar);

-- unless: select to_regclass('fplog') is not null
create table if not exists FpLog(id bigserial primary key, at varchar, osuser varchar, computer varchar, action varchar, fpcode varchar, fpnum varchar, oldvalues varchar, newvalues varchar, reason varchar);
