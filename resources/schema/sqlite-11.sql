-- What a claim paid, where known: the amount before tax, the tax and the
-- total with tax; a revoked claim keeps them.
alter table FpClaimInfo add column beforetax varchar;

alter table FpClaimInfo add column tax varchar;

alter table FpClaimInfo add column withtax varchar;

alter table FpRevoked add column beforetax varchar;

alter table FpRevoked add column tax varchar;

alter table FpRevoked add column withtax varchar;
