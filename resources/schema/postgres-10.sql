-- A revoked claim keeps its number, check state and booking; a claim keeps
-- the amount the check service named where the clerk claimed it still, and
-- the doubt the clerk answered is logged by the server.
-- unless: select exists(select 1 from pg_attribute where attrelid = to_regclass('fprevoked') and attname = 'claimno' and not attisdropped)
alter table FpRevoked add column claimno varchar;

alter table FpRevoked add column unchecked varchar;

alter table FpRevoked add column department varchar;

alter table FpRevoked add column category varchar;

-- unless: select exists(select 1 from pg_attribute where attrelid = to_regclass('fpclaiminfo') and attname = 'checkedamount' and not attisdropped)
alter table FpClaimInfo add column checkedamount varchar;

-- The invoice of a claim row this transaction stored; any other is refused.
-- unless: select to_regprocedure('kovira_own_claim(bigint)') is not null
create or replace function @schema.kovira_own_claim(p_claim bigint, out code varchar,
    out num varchar)
language plpgsql security definer set search_path = @schema, pg_temp as $body$
begin
  select m.fpcode, m.fpnum into code, num from FpMain m where m.id = p_claim
    and m.xmin::text = (txid_current() % 4294967296)::text;
  if not found then
    raise exception 'claim % was not stored by this transaction', p_claim;
  end if;
end
$body$;

revoke execute on function @schema.kovira_own_claim(bigint) from public;

-- A doubt answered with 确定, for the claim row this transaction stored:
-- the service's amount beside the claim, the answer in the log.
-- unless: select to_regprocedure('kovira_claim_doubt(bigint, varchar, varchar)') is not null
create or replace function @schema.kovira_claim_doubt(p_claim bigint, p_amount varchar,
    p_doubt varchar) returns void
language plpgsql security definer set search_path = @schema, pg_temp as $body$
declare
  code varchar;
  num varchar;
begin
  select o.code, o.num into code, num from kovira_own_claim(p_claim) o;
  if p_amount is not null and p_amount !~ '^-?[0-9]{1,12}(\.[0-9]{1,2})?$' then
    raise exception 'no amount: %', p_amount;
  end if;
  if coalesce(p_doubt, '') = '' or p_doubt !~ '仍报销$' then
    raise exception 'no doubt answered: %', p_doubt;
  end if;
  if p_amount is not null then
    insert into FpClaimInfo(fpcode, fpnum) values (code, num)
      on conflict (fpcode, fpnum) do nothing;
    update FpClaimInfo set checkedamount = p_amount where fpcode = code and fpnum = num;
  end if;
  perform kovira_write_log('存疑报销', code, num, '', '', p_doubt);
end
$body$;

revoke execute on function @schema.kovira_claim_doubt(bigint, varchar, varchar) from public;
