-- The tax platform's list of the invoices issued to the company: each
-- import (the file's name, its SHA-256, when, how many invoices it named)
-- and one row per invoice as the newest list to name it says. Written only
-- by the owner's function, which checks every value it is given.
-- unless: select to_regclass('fplistimport') is not null
create table if not exists FpListImport(id bigserial primary key, filename varchar not null, sha256 varchar not null, at varchar not null, rows integer not null);

-- unless: select to_regclass('fplisted') is not null
create table if not exists FpListed(id bigserial primary key, fpcode varchar not null, fpnum varchar not null, kpdate varchar, sellertaxnum varchar, sellername varchar, buyertaxnum varchar, amount varchar, tax varchar, withtax varchar, status varchar, risk varchar, booking varchar, importedat varchar);

-- unless: select to_regclass('fplisted_invoice') is not null
create unique index if not exists fplisted_invoice on FpListed(fpcode, fpnum);

-- unless: select to_regclass('fplisted_kpdate') is not null
create index if not exists fplisted_kpdate on FpListed(kpdate);

-- One piece of a list, a JSON array of rows [code, number, issue date,
-- seller's taxnum, seller, buyer's taxnum, amount, tax, total, status,
-- risk, booking]: each row replaces what an earlier list said of its
-- invoice, and the import of this transaction counts it. A claimed invoice
-- the list says is voided or reversed takes that state as a re-check's
-- (its trigger logs the change); the claims whose state changed are returned.
-- unless: select to_regprocedure('kovira_import_list(varchar, varchar, jsonb)') is not null
create or replace function @schema.kovira_import_list(p_filename varchar, p_sha256 varchar,
    p_rows jsonb) returns table(o_code varchar, o_num varchar, o_before varchar, o_state varchar)
language plpgsql security definer set search_path = @schema, pg_temp as $body$
declare
  stamp varchar := to_char(transaction_timestamp(), 'YYYY-MM-DD HH24:MI:SS');
  amount_form constant varchar := '^-?[0-9]{1,12}(\.[0-9]{1,2})?$';
  flagged record;
  known varchar;
  wanted varchar;
begin
  if coalesce(p_filename, '') = '' or length(p_filename) > 260
     or coalesce(p_sha256, '') !~ '^[0-9a-f]{64}$' then
    raise exception 'no list file named: %, %', left(p_filename, 100), left(p_sha256, 100);
  end if;
  if jsonb_typeof(p_rows) is distinct from 'array' or jsonb_array_length(p_rows) > 10000 then
    raise exception 'no rows of a list';
  end if;
  if exists (select 1 from jsonb_array_elements(p_rows) e
             where jsonb_typeof(e) <> 'array' or jsonb_array_length(e) <> 12
                or coalesce(e->>0, '') !~ '^[0-9]{0,12}$'
                or coalesce(e->>1, '') !~ '^[0-9]{1,20}$'
                or coalesce(e->>2, '') !~ '^([0-9]{8})?$'
                or (coalesce(e->>6, '') <> '' and e->>6 !~ amount_form)
                or (coalesce(e->>7, '') <> '' and e->>7 !~ amount_form)
                or (coalesce(e->>8, '') <> '' and e->>8 !~ amount_form)
                or length(coalesce(e->>3, '')) > 40 or length(coalesce(e->>4, '')) > 200
                or length(coalesce(e->>5, '')) > 40 or length(coalesce(e->>9, '')) > 20
                or length(coalesce(e->>10, '')) > 20 or length(coalesce(e->>11, '')) > 20) then
    raise exception 'a row of the list holds what no list holds';
  end if;
  insert into FpListed as l(fpcode, fpnum, kpdate, sellertaxnum, sellername, buyertaxnum,
                            amount, tax, withtax, status, risk, booking, importedat)
  select e->>0, e->>1, nullif(e->>2, ''), e->>3, e->>4, e->>5, nullif(e->>6, ''),
         nullif(e->>7, ''), nullif(e->>8, ''), e->>9, e->>10, e->>11, stamp
    from jsonb_array_elements(p_rows) e
  on conflict (fpcode, fpnum) do update
    set kpdate = excluded.kpdate, sellertaxnum = excluded.sellertaxnum,
        sellername = excluded.sellername, buyertaxnum = excluded.buyertaxnum,
        amount = excluded.amount, tax = excluded.tax, withtax = excluded.withtax,
        status = excluded.status, risk = excluded.risk, booking = excluded.booking,
        importedat = excluded.importedat;
  update FpListImport i set rows = i.rows + jsonb_array_length(p_rows)
   where i.sha256 = p_sha256 and i.filename = p_filename and i.at = stamp;
  if not found then
    insert into FpListImport(filename, sha256, at, rows)
    values (p_filename, p_sha256, stamp, jsonb_array_length(p_rows));
  end if;
  for flagged in select e->>0 as code, e->>1 as num, e->>9 as said
                   from jsonb_array_elements(p_rows) e
                  where e->>9 in ('已作废', '已红冲', '部分红冲')
                    and exists (select 1 from FpMain m where m.fpcode = e->>0 and m.fpnum = e->>1)
  loop
    wanted := case when flagged.said = '已作废' then '作废' else '红冲' end;
    select r.state into known from FpRecheckLast r
     where r.fpcode = flagged.code and r.fpnum = flagged.num;
    if known is null then
      select case when coalesce(i.unchecked, '') <> '' then '未核验' end into known
        from FpClaimInfo i where i.fpcode = flagged.code and i.fpnum = flagged.num;
      known := coalesce(known, '正常');
    end if;
    if known <> wanted then
      insert into FpRecheck(fpcode, fpnum, at, state, message)
      values (flagged.code, flagged.num, to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS'),
              wanted, '发票清单：' || flagged.said);
      o_code := flagged.code;
      o_num := flagged.num;
      o_before := known;
      o_state := wanted;
      return next;
    end if;
  end loop;
end
$body$;

revoke execute on function @schema.kovira_import_list(varchar, varchar, jsonb) from public;
