-- A claim's department and expense category; a correction of them is
-- logged by the server, as one of the claim's own fields is.
-- unless: select exists(select 1 from pg_attribute where attrelid = to_regclass('fpclaiminfo') and attname = 'department' and not attisdropped)
alter table FpClaimInfo add column department varchar;

alter table FpClaimInfo add column category varchar;

-- unless: select to_regprocedure('kovira_log_cost()') is not null
create or replace function @schema.kovira_log_cost() returns trigger
language plpgsql security definer set search_path = @schema, pg_temp as $body$
declare
  was varchar;
  now_ varchar;
begin
  was := concat_ws('；',
    case when coalesce(old.department, '') <> coalesce(new.department, '')
      then '部门：' || coalesce(old.department, '') end,
    case when coalesce(old.category, '') <> coalesce(new.category, '')
      then '费用类别：' || coalesce(old.category, '') end);
  now_ := concat_ws('；',
    case when coalesce(old.department, '') <> coalesce(new.department, '')
      then '部门：' || coalesce(new.department, '') end,
    case when coalesce(old.category, '') <> coalesce(new.category, '')
      then '费用类别：' || coalesce(new.category, '') end);
  if was = '' then
    return null;
  end if;
  insert into FpLog(at, dbuser, osuser, computer, action, fpcode, fpnum, oldvalues, newvalues,
                    reason)
  values (to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS'), session_user,
          coalesce(current_setting('kovira.osuser', true), ''),
          coalesce(current_setting('kovira.computer', true), ''), '修改报销信息', new.fpcode,
          new.fpnum, was, now_, '');
  return null;
end
$body$;

-- unless: select exists(select 1 from pg_trigger where tgname = 'fpclaiminfo_log' and tgrelid = to_regclass('fpclaiminfo'))
create trigger fpclaiminfo_log after update of department, category on @schema.FpClaimInfo for each row execute function @schema.kovira_log_cost();
