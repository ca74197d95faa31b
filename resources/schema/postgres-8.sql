-- The side tables are written only through functions of the tables' owner,
-- each checking what it is given: a claim's number, check state and booking
-- only for the claim row this transaction stored, a re-check's state only
-- from the program's list (@states) for a claimed invoice, a claim number
-- only by the counter's own step, a booking corrected only for a claim that
-- stands (supervisors). New functions may be run by anybody until told
-- otherwise: the README's grants name who may.
-- unless: select to_regprocedure('kovira_claim_info(bigint, varchar, varchar, varchar, varchar)') is not null
create or replace function @schema.kovira_claim_info(p_claim bigint, p_claimno varchar,
    p_unchecked varchar, p_department varchar, p_category varchar) returns void
language plpgsql security definer set search_path = @schema, pg_temp as $body$
declare
  code varchar;
  num varchar;
begin
  select m.fpcode, m.fpnum into code, num from FpMain m where m.id = p_claim
    and m.xmin::text = (txid_current() % 4294967296)::text;
  if not found then
    raise exception 'claim % was not stored by this transaction', p_claim;
  end if;
  if p_claimno is not null and not exists (select 1 from FpClaimNo n
      where p_claimno ~ '^[0-9]{8}-[0-9]{3,9}$' and n.day = left(p_claimno, 8)
      and substr(p_claimno, 10)::integer between 1 and n.last) then
    raise exception 'claim number % was not given out', p_claimno;
  end if;
  if p_unchecked is not null and left(p_unchecked, 4) <> '未核验：' then
    raise exception 'no check state: %', p_unchecked;
  end if;
  -- A row left by a claim no longer stored gives way.
  delete from FpClaimInfo i where i.fpcode = code and i.fpnum = num
    and not exists (select 1 from FpMain m where m.fpcode = code and m.fpnum = num
                    and m.id <> p_claim);
  insert into FpClaimInfo(fpcode, fpnum, claimno, unchecked, department, category)
  values (code, num, p_claimno, p_unchecked, p_department, p_category);
end
$body$;

create or replace function @schema.kovira_next_claim_number(p_day varchar) returns integer
language plpgsql security definer set search_path = @schema, pg_temp as $body$
declare
  n integer;
begin
  if p_day !~ '^[0-9]{8}$' then
    raise exception 'no day: %', p_day;
  end if;
  insert into FpClaimNo(day, last) values (p_day, 1)
    on conflict (day) do update set last = FpClaimNo.last + 1 returning last into n;
  return n;
end
$body$;

create or replace function @schema.kovira_record_recheck(p_code varchar, p_num varchar,
    p_state varchar, p_message varchar) returns void
language plpgsql security definer set search_path = @schema, pg_temp as $body$
begin
  if p_state is null or p_state not in (@states) then
    raise exception 'no such check state: %', p_state;
  end if;
  if not exists (select 1 from FpMain m where m.fpcode = p_code and m.fpnum = p_num) then
    raise exception 'invoice %/% is not claimed', p_code, p_num;
  end if;
  insert into FpRecheck(fpcode, fpnum, at, state, message)
  values (p_code, p_num, to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS'), p_state, p_message);
end
$body$;

create or replace function @schema.kovira_correct_cost(p_code varchar, p_num varchar,
    p_department varchar, p_category varchar) returns void
language plpgsql security definer set search_path = @schema, pg_temp as $body$
begin
  if not exists (select 1 from FpMain m where m.fpcode = p_code and m.fpnum = p_num) then
    raise exception 'invoice %/% is not claimed', p_code, p_num;
  end if;
  insert into FpClaimInfo(fpcode, fpnum) values (p_code, p_num)
    on conflict (fpcode, fpnum) do nothing;
  update FpClaimInfo set department = p_department, category = p_category
    where fpcode = p_code and fpnum = p_num;
end
$body$;

revoke execute on function @schema.kovira_claim_info(bigint, varchar, varchar, varchar, varchar), @schema.kovira_next_claim_number(varchar), @schema.kovira_record_recheck(varchar, varchar, varchar, varchar), @schema.kovira_correct_cost(varchar, varchar, varchar, varchar) from public;

-- A revocation takes the claim's info with it; the info removed otherwise is logged.
-- unless: select to_regprocedure('kovira_forget_claim_info()') is not null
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
    insert into FpLog(at, dbuser, osuser, computer, action, fpcode, fpnum, oldvalues, newvalues,
                      reason)
    values (to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS'), session_user,
            coalesce(current_setting('kovira.osuser', true), ''),
            coalesce(current_setting('kovira.computer', true), ''), '删除报销信息', old.fpcode,
            old.fpnum, concat_ws('；', '报销单号：' || old.claimno, old.unchecked,
                                 '部门：' || old.department, '费用类别：' || old.category),
            '', '');
  end if;
  return null;
end
$body$;

-- unless: select exists(select 1 from pg_trigger where tgname = 'fpmain_forget_info' and tgrelid = to_regclass('fpmain'))
create trigger fpmain_forget_info after delete on @schema.FpMain for each row execute function @schema.kovira_forget_claim_info();

-- unless: select exists(select 1 from pg_trigger where tgname = 'fpclaiminfo_delete_log' and tgrelid = to_regclass('fpclaiminfo'))
create trigger fpclaiminfo_delete_log after delete on @schema.FpClaimInfo for each row execute function @schema.kovira_forget_claim_info();
