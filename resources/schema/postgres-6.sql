-- The log found by invoice.
-- unless: select to_regclass('fplog_invoice') is not null
create index if not exists fplog_invoice on FpLog(fpcode, fpnum);
