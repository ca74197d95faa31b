-- A claim's department and expense category, beside its number.
alter table FpClaimInfo add column department varchar;

alter table FpClaimInfo add column category varchar;
