-- The register's table, exactly as every copy of the program makes it,
-- and its index by invoice.
create table FpMain(id integer PRIMARY KEY AUTOINCREMENT,data1 varchar,fptype varchar,fpcode varchar,fpnum varchar,ttamount float ,kpdate varchar ,chkcode varchar ,unknownchkcode varchar,claimant varchar,claimdate varchar ,chker varchar ,chkdate date ,remark varchar );

create index FpMain_invoice on FpMain(fpcode,fpnum);
