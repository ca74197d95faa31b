-- What a claim paid, where known: the amount before tax, the tax and the
-- total with tax (a revoked claim keeps them), kept by the owner's function for the claim row this
-- transaction stored, each a plain amount and, all three given, adding up.
-- unless: select exists(select 1 from pg_attribute where attrelid = to_regclass('fpclaiminfo') and attname = 'withtax' and not attisdropped)
alter table FpClaimInfo add column beforetax varchar;

alter table FpClaimInfo add column tax varchar;

alter table FpClaimInfo add column withtax varchar;

-- unless: select exists(select 1 from pg_attribute where attrelid = to_regclass('fprevoked') and attname = 'withtax' and not attisdropped)
alter table FpRevoked add column beforetax varchar;

alter table FpRevoked add column tax varchar;

alter table FpRevoked add column withtax varchar;

-- unless: select to_regprocedure('kovira_claim_amounts(bigint, varchar, varchar, varchar)') is not null
create or replace function @schema.kovira_claim_amounts(p_claim bigint, p_before varchar,
    p_tax varchar, p_with varchar) returns void
language plpgsql security definer set search_path = @schema, pg_temp as $body$
declare
  code varchar;
  num varchar;
begin
  select o.code, o.num into code, num from kovira_own_claim(p_claim) o;
  if (p_before is not null and p_before !~ '^-?[0-9]{1,12}(\.[0-9]{1,2})?$')
     or (p_tax is not null and p_tax !~ '^-?[0-9]{1,12}(\.[0-9]{1,2})?$')
     or (p_with is not null and p_with !~ '^-?[0-9]{1,12}(\.[0-9]{1,2})?$') then
    raise exception 'no amounts: %, %, %', p_before, p_tax, p_with;
  end if;
  if p_before is not null and p_tax is not null and p_with is not null
     and p_before::numeric + p_tax::numeric <> p_with::numeric then
    raise exception 'amounts do not add up: % + % <> %', p_before, p_tax, p_with;
  end if;
  insert into FpClaimInfo(fpcode, fpnum) values (code, num)
    on conflict (fpcode, fpnum) do nothing;
  update FpClaimInfo set beforetax = p_before, tax = p_tax, withtax = p_with
    where fpcode = code and fpnum = num;
end
$body$;

revoke execute on function @schema.kovira_claim_amounts(bigint, varchar, varchar, varchar) from public;
