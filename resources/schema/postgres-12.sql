-- What an earlier claim paid, supplied where the register does not know it
-- (claimed before its total was kept): each figure fills an empty one only,
-- all three known add up, and the log names what was supplied. True
-- when a figure was supplied.
-- unless: select to_regprocedure('kovira_supply_amounts(varchar, varchar, varchar, varchar, varchar)') is not null
create or replace function @schema.kovira_supply_amounts(p_code varchar, p_num varchar,
    p_before varchar, p_tax varchar, p_with varchar) returns boolean
language plpgsql security definer set search_path = @schema, pg_temp as $body$
declare
  was FpClaimInfo%rowtype;
  b varchar;
  t varchar;
  w varchar;
  supplied varchar;
begin
  if not exists (select 1 from FpMain m where m.fpcode = p_code and m.fpnum = p_num) then
    raise exception 'invoice %/% is not claimed', p_code, p_num;
  end if;
  if (p_before is not null and p_before !~ '^-?[0-9]{1,12}(\.[0-9]{1,2})?$')
     or (p_tax is not null and p_tax !~ '^-?[0-9]{1,12}(\.[0-9]{1,2})?$')
     or (p_with is not null and p_with !~ '^-?[0-9]{1,12}(\.[0-9]{1,2})?$') then
    raise exception 'no amounts: %, %, %', p_before, p_tax, p_with;
  end if;
  insert into FpClaimInfo(fpcode, fpnum) values (p_code, p_num)
    on conflict (fpcode, fpnum) do nothing;
  select * into was from FpClaimInfo i where i.fpcode = p_code and i.fpnum = p_num for update;
  b := coalesce(was.beforetax, p_before);
  t := coalesce(was.tax, p_tax);
  w := coalesce(was.withtax, p_with);
  if b is not null and t is not null and w is not null
     and b::numeric + t::numeric <> w::numeric then
    raise exception 'amounts do not add up: % + % <> %', b, t, w;
  end if;
  supplied := concat_ws('；',
    case when was.beforetax is null and b is not null then '不含税金额：' || b end,
    case when was.tax is null and t is not null then '税额：' || t end,
    case when was.withtax is null and w is not null then '价税合计：' || w end);
  if supplied = '' then
    return false;
  end if;
  update FpClaimInfo set beforetax = b, tax = t, withtax = w
    where fpcode = p_code and fpnum = p_num;
  perform kovira_write_log('修改报销信息', p_code, p_num, '', supplied, '');
  return true;
end
$body$;

revoke execute on function @schema.kovira_supply_amounts(varchar, varchar, varchar, varchar, varchar) from public;
