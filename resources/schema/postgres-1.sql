-- The same columns as the file's table; the amount is kept as typed, since
-- the file keeps any text that is not a number.
-- unless: select to_regclass('fpmain') is not null
create table if not exists FpMain(id bigserial primary key, data1 varchar, fptype varchar, fpcode varchar, fpnum varchar, ttamount varchar, kpdate varchar, chkcode varchar, unknownchkcode varchar, claimant varchar, claimdate varchar, chker varchar, chkdate date, remark varchar);
