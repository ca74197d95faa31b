# The fuzz targets, one per reader of outside input: built with libFuzzer in
# a fuzz build (tests/fuzz), and as plain replay programs in every build
# (tests), which scripts/fuzz uses to time an input without the sanitizers.
set(KOVIRA_FUZZ_TARGETS
    qr_payload ini_file service_reply check_answer xml_invoice ofd_invoice pdf_invoice
    picture_invoice workbook_writer archive_verify invoice_list mail_message)
