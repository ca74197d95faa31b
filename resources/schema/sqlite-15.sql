-- The mails the invoice collector took from a mailbox's folder: claimed, or
-- set aside (不报销), by the folder's UIDVALIDITY and the mail's UID.
create table if not exists FpMailTaken(id integer primary key autoincrement, mailbox varchar not null, uidvalidity integer not null, uid integer not null, state varchar not null, at varchar);

create unique index if not exists FpMailTaken_mail on FpMailTaken(mailbox, uidvalidity, uid);
