-- Each kept file names the claim row it was written with; files of before
-- are bound to the first claim of their invoice.
-- unless: select exists(select 1 from pg_attribute where attrelid = to_regclass('fpfile') and attname = 'claimid' and not attisdropped)
alter table FpFile add column claimid bigint;

update FpFile f set claimid = (select m.id from FpMain m where m.fpcode = f.fpcode and m.fpnum = f.fpnum order by m.id limit 1) where f.claimid is null and f.id = (select min(g.id) from FpFile g where g.fpcode = f.fpcode and g.fpnum = f.fpnum);

-- unless: select to_regclass('fpfile_claim') is not null
create index if not exists fpfile_claim on FpFile(claimid);

-- unless: select exists(select 1 from pg_attribute where attrelid = to_regclass('fplog') and attname = 'dbuser' and not attisdropped)
alter table FpLog add column dbuser varchar;

-- The server writes the log: a trigger on FpMain adds a row for every claim,
-- correction of the claim's own fields and revocation, naming the role that
-- acted (session_user) at the server's time, and the account and computer
-- the program names for the transaction (kovira.osuser, kovira.computer).
-- The functions run as the tables' owner, so no role needs insert on FpLog
-- or FpFile; their search path is the register's schema (@schema) with
-- pg_temp last, so no session's own table can stand in for one of ours.
-- unless: select to_regprocedure('kovira_log_claim()') is not null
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
  insert into FpLog(at, dbuser, osuser, computer, action, fpcode, fpnum, oldvalues, newvalues,
                    reason)
  values (to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS'), session_user,
          coalesce(current_setting('kovira.osuser', true), ''),
          coalesce(current_setting('kovira.computer', true), ''), act, code, num, was, now_,
          coalesce(why, ''));
  return null;
end
$body$;

-- unless: select exists(select 1 from pg_trigger where tgname = 'fpmain_log' and tgrelid = to_regclass('fpmain'))
create trigger fpmain_log after insert or update of claimant, chker, remark or delete on @schema.FpMain for each row execute function @schema.kovira_log_claim();

-- Keeps a claim's original: only for a claim row this transaction stored,
-- once, with its size and SHA-256 as the server computes them.
-- unless: select to_regprocedure('kovira_keep_original(bigint, varchar, bytea)') is not null
create or replace function @schema.kovira_keep_original(p_claim bigint, p_name varchar,
                                                        p_content bytea) returns void
language plpgsql security definer set search_path = @schema, pg_temp as $body$
begin
  if not exists (select 1 from FpMain m where m.id = p_claim
                 and m.xmin::text = (txid_current() % 4294967296)::text) then
    raise exception 'claim % was not stored by this transaction', p_claim;
  end if;
  if exists (select 1 from FpFile f where f.claimid = p_claim) then
    raise exception 'claim % has its original already', p_claim;
  end if;
  insert into FpFile(claimid, fpcode, fpnum, filename, size, sha256, content, added)
  select m.id, m.fpcode, m.fpnum, p_name, octet_length(p_content),
         encode(sha256(p_content), 'hex'), p_content,
         to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS')
  from FpMain m where m.id = p_claim;
end
$body$;
