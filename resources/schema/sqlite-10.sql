-- A revoked claim keeps its number, check state and booking; a claim keeps
-- the amount the check service named where the clerk claimed it still.
alter table FpRevoked add column claimno varchar;

alter table FpRevoked add column unchecked varchar;

alter table FpRevoked add column department varchar;

alter table FpRevoked add column category varchar;

alter table FpClaimInfo add column checkedamount varchar;
