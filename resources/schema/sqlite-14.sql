-- The tax platform's list of the invoices issued to the company: each
-- import (the file's name, its SHA-256, when, how many invoices it named)
-- and one row per invoice as the newest list to name it says.
create table if not exists FpListImport(id integer primary key autoincrement, filename varchar not null, sha256 varchar not null, at varchar not null, rows integer not null);

create table if not exists FpListed(id integer primary key autoincrement, fpcode varchar not null, fpnum varchar not null, kpdate varchar, sellertaxnum varchar, sellername varchar, buyertaxnum varchar, amount varchar, tax varchar, withtax varchar, status varchar, risk varchar, booking varchar, importedat varchar);

create unique index if not exists FpListed_invoice on FpListed(fpcode, fpnum);

create index if not exists FpListed_kpdate on FpListed(kpdate);
