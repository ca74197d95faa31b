-- Beside each claim that has one, its claim number and why it was not
-- checked online (one row per invoice claimed), and the last claim number
-- given out on each day.
create table if not exists FpClaimInfo(id integer primary key autoincrement, fpcode varchar not null, fpnum varchar not null, claimno varchar, unchecked varchar);

create unique index if not exists FpClaimInfo_invoice on FpClaimInfo(fpcode, fpnum);

create index if not exists FpClaimInfo_claimno on FpClaimInfo(claimno);

create table if not exists FpClaimNo(day varchar primary key, last integer not null);
