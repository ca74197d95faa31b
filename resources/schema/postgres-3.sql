-- A claim's number and check state, and the claim numbers given out per day.
-- unless: select to_regclass('fpclaiminfo') is not null
create table if not exists FpClaimInfo(id bigserial primary key, fpcode varchar not null, fpnum varchar not null, claimno varchar, unchecked varchar);

-- unless: select to_regclass('fpclaiminfo_invoice') is not null
create unique index if not exists fpclaiminfo_invoice on FpClaimInfo(fpcode, fpnum);

-- unless: select to_regclass('fpclaiminfo_claimno') is not null
create index if not exists fpclaiminfo_claimno on FpClaimInfo(claimno);

-- unless: select to_regclass('fpclaimno') is not null
create table if not exists FpClaimNo(day varchar primary key, last integer not null);
