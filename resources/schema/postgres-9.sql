-- One function writes a log row, with the server's time, the role that
-- acted and the account and computer the program named for the
-- transaction; every trigger that logs calls it. Only the owner's own
-- functions may: nobody else writes a log row.
-- unless: select to_regprocedure('kovira_write_log(varchar, varchar, varchar, varchar, varchar, varchar)') is not null
create or replace function @schema.kovira_write_log(p_action varchar, p_code varchar,
    p_num varchar, p_old varchar, p_new varchar, p_reason varchar) returns void
language plpgsql security definer set search_path = @schema, pg_temp as $body$
begin
  insert into FpLog(at, dbuser, osuser, computer, action, fpcode, fpnum, oldvalues, newvalues,
                    reason)
  values (to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS'), session_user,
          coalesce(current_setting('kovira.osuser', true), ''),
          coalesce(current_setting('kovira.computer', true), ''), p_action, p_code, p_num,
          p_old, p_new, p_reason);
end
$body$;

revoke execute on function @schema.kovira_write_log(varchar, varchar, varchar, varchar, varchar, varchar) from public;

create or replace function @schema.kovira_log_claim() returns trigger
language plpgsql security definer set search_path = @schema, pg_temp as $body$
declare
  was varchar := '';
  now_ varchar := '';
  act varchar;
  why varchar;
  code varchar;
  num varchar;
begin
  if tg_op = 'INSERT' then
    act := '报销';
    code := new.fpcode;
    num := new.fpnum;
    now_ := '报销人：' || coalesce(new.claimant, '') || '；核验人：' || coalesce(new.chker, '')
      || '；备注：' || coalesce(new.remark, '');
  elsif tg_op = 'DELETE' then
    act := '撤销报销';
    code := old.fpcode;
    num := old.fpnum;
    was := '报销人：' || coalesce(old.claimant, '') || '；核验人：' || coalesce(old.chker, '')
      || '；备注：' || coalesce(old.remark, '');
    select v.reason into why from FpRevoked v where v.claimid = old.id order by v.id desc limit 1;
  else
    act := '修改报销信息';
    code := new.fpcode;
    num := new.fpnum;
    was := concat_ws('；',
      case when coalesce(old.claimant, '') <> coalesce(new.claimant, '')
        then '报销人：' || coalesce(old.claimant, '') end,
      case when coalesce(old.chker, '') <> coalesce(new.chker, '')
        then '核验人：' || coalesce(old.chker, '') end,
      case when coalesce(old.remark, '') <> coalesce(new.remark, '')
        then '备注：' || coalesce(old.remark, '') end);
    now_ := concat_ws('；',
      case when coalesce(old.claimant, '') <> coalesce(new.claimant, '')
        then '报销人：' || coalesce(new.claimant, '') end,
      case when coalesce(old.chker, '') <> coalesce(new.chker, '')
        then '核验人：' || coalesce(new.chker, '') end,
      case when coalesce(old.remark, '') <> coalesce(new.remark, '')
        then '备注：' || coalesce(new.remark, '') end);
    if was = '' then
      return null;
    end if;
  end if;
  perform kovira_write_log(act, code, num, was, now_, coalesce(why, ''));
  return null;
end
$body$;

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
    perform kovira_write_log('重新核验', new.fpcode, new.fpnum, '核验状态：' || before,
                             '核验状态：' || new.state, coalesce(new.message, ''));
  end if;
  return null;
end
$body$;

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
  perform kovira_write_log('修改报销信息', new.fpcode, new.fpnum, was, now_, '');
  return null;
end
$body$;

create or replace function @schema.kovira_forget_claim_info() returns trigger
language plpgsql security definer set search_path = @schema, pg_temp as $body$
begin
  if tg_table_name = 'fpmain' then
    delete from FpClaimInfo i where i.fpcode = old.fpcode and i.fpnum = old.fpnum
      and not exists (select 1 from FpMain m where m.fpcode = old.fpcode and m.fpnum = old.fpnum);
    return null;
  end if;
  -- Removed while its claim stands: logged.
  if exists (select 1 from FpMain m where m.fpcode = old.fpcode and m.fpnum = old.fpnum) then
    perform kovira_write_log('删除报销信息', old.fpcode, old.fpnum,
                             concat_ws('；', '报销单号：' || old.claimno, old.unchecked,
                                       '部门：' || old.department, '费用类别：' || old.category),
                             '', '');
  end if;
  return null;
end
$body$;
