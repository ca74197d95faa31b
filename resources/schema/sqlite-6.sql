-- The log found by invoice (a package of a month reads each claim's).
create index if not exists FpLog_invoice on FpLog(fpcode, fpnum);
