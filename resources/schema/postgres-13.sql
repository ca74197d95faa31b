-- The verification link a blockchain invoice's code holds, kept with its
-- claim (a revoked claim keeps it) by the owner's function for the claim
-- row this transaction stored, and only a link of the tax bureau's host.
-- unless: select exists(select 1 from pg_attribute where attrelid = to_regclass('fpclaiminfo') and attname = 'link' and not attisdropped)
alter table FpClaimInfo add column link varchar;

-- unless: select exists(select 1 from pg_attribute where attrelid = to_regclass('fprevoked') and attname = 'link' and not attisdropped)
alter table FpRevoked add column link varchar;

-- unless: select to_regprocedure('kovira_claim_link(bigint, varchar)') is not null
create or replace function @schema.kovira_claim_link(p_claim bigint, p_link varchar) returns void
language plpgsql security definer set search_path = @schema, pg_temp as $body$
declare
  code varchar;
  num varchar;
begin
  select o.code, o.num into code, num from kovira_own_claim(p_claim) o;
  if p_link is null or length(p_link) > 2000
     or p_link !~ '^https?://bcfp\.shenzhen\.chinatax\.gov\.cn/' then
    raise exception 'no verification link: %', left(p_link, 100);
  end if;
  insert into FpClaimInfo(fpcode, fpnum) values (code, num)
    on conflict (fpcode, fpnum) do nothing;
  update FpClaimInfo set link = p_link where fpcode = code and fpnum = num;
end
$body$;

revoke execute on function @schema.kovira_claim_link(bigint, varchar) from public;
