-- Every answer of a re-check, and each invoice's last known state.
-- unless: select to_regclass('fprecheck') is not null
create table if not exists FpRecheck(id bigserial primary key, fpcode varchar not null, fpnum varchar not null, at varchar, state varchar not null, message varchar);

-- unless: select to_regclass('fprecheck_invoice') is not null
create index if not exists fprecheck_invoice on FpRecheck(fpcode, fpnum, id);

-- unless: select to_regclass('fprechecklast') is not null
create or replace view FpRecheckLast as select distinct on (fpcode, fpnum) fpcode, fpnum, state, at from FpRecheck where state <> '未应答' order by fpcode, fpnum, id desc;

-- A re-check that finds another state than the claim's last known one
-- writes its log row, as the claim's trigger does.
-- unless: select to_regprocedure('kovira_log_recheck()') is not null
create or replace function @schema.kovira_log_recheck() returns trigger
language plpgsql security definer set search_path = @schema, pg_temp as $body$
declare
  before varchar;
begin
  if new.state = '未应答' then
    return null;
  end if;
  select r.state into before from FpRecheck r where r.fpcode = new.fpcode
    and r.fpnum = new.fpnum and r.state <> '未应答' and r.id < new.id order by r.id desc limit 1;
  if before is null then
    select case when coalesce(i.unchecked, '') <> '' then '未核验' end into before
      from FpClaimInfo i where i.fpcode = new.fpcode and i.fpnum = new.fpnum;
    before := coalesce(before, '正常');
  end if;
  if before <> new.state then
    insert into FpLog(at, dbuser, osuser, computer, action, fpcode, fpnum, oldvalues, newvalues,
                      reason)
    values (to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS'), session_user,
            coalesce(current_setting('kovira.osuser', true), ''),
            coalesce(current_setting('kovira.computer', true), ''), '重新核验', new.fpcode,
            new.fpnum, '核验状态：' || before, '核验状态：' || new.state,
            coalesce(new.message, ''));
  end if;
  return null;
end
$body$;

-- unless: select exists(select 1 from pg_trigger where tgname = 'fprecheck_log' and tgrelid = to_regclass('fprecheck'))
create trigger fprecheck_log after insert on @schema.FpRecheck for each row execute function @schema.kovira_log_recheck();
