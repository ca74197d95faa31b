-- The mails the invoice collector took from a mailbox's folder: claimed, or
-- set aside (不报销), by the folder's UIDVALIDITY and the mail's UID; kept by
-- the owner's function, which checks what it is given.
-- unless: select to_regclass('fpmailtaken') is not null
create table if not exists FpMailTaken(id bigserial primary key, mailbox varchar not null, uidvalidity bigint not null, uid bigint not null, state varchar not null, at varchar);

-- unless: select to_regclass('fpmailtaken_mail') is not null
create unique index if not exists fpmailtaken_mail on FpMailTaken(mailbox, uidvalidity, uid);

-- unless: select to_regprocedure('kovira_mail_taken(varchar, bigint, bigint, varchar)') is not null
create or replace function @schema.kovira_mail_taken(p_mailbox varchar, p_validity bigint,
    p_uid bigint, p_state varchar) returns void
language plpgsql security definer set search_path = @schema, pg_temp as $body$
begin
  if coalesce(p_mailbox, '') = '' or length(p_mailbox) > 300 or p_validity is null
     or p_validity < 0 or p_validity > 4294967295 or p_uid is null or p_uid < 1
     or p_uid > 4294967295 or p_state is null or p_state not in ('报销', '不报销') then
    raise exception 'no mail taken: %, %, %, %', left(p_mailbox, 100), p_validity, p_uid, p_state;
  end if;
  insert into FpMailTaken(mailbox, uidvalidity, uid, state, at)
  values (p_mailbox, p_validity, p_uid, p_state, to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS'))
  on conflict (mailbox, uidvalidity, uid) do update set state = excluded.state, at = excluded.at;
end
$body$;

revoke execute on function @schema.kovira_mail_taken(varchar, bigint, bigint, varchar) from public;
