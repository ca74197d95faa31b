-- Every answer of a re-check, and each invoice's last known state.
create table if not exists FpRecheck(id integer primary key autoincrement, fpcode varchar not null, fpnum varchar not null, at varchar, state varchar not null, message varchar);

create index if not exists FpRecheck_invoice on FpRecheck(fpcode, fpnum, id);

create view if not exists FpRecheckLast as select r.fpcode, r.fpnum, r.state, r.at from FpRecheck r where r.id = (select max(q.id) from FpRecheck q where q.fpcode = r.fpcode and q.fpnum = r.fpnum and q.state <> '未应答');
