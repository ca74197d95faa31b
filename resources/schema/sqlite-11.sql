-- What a claim paid, where known: the amount before tax, the tax and the
-- total with tax.
alter table FpClaimInfo add column beforetax varchar;

alter table FpClaimInfo add column tax varchar;

alter table FpClaimInfo add column withtax varchar;
