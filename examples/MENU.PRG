*****************************************************************
* Program.....: MENU.PRG
* Purpose.....: The main menu of the customer and invoice system
* Called by...: MAIN.PRG
* Calls.......: CUSTEDIT, INVOICE, STOCK, REPORTS, ENDDAY
*****************************************************************
private choice
choice = " "
do while .t.
clear
do center with 2, gCompany
do center with 3, "CUSTOMER AND INVOICE SYSTEM"
@  6,25 say "1. Customers"
@  7,25 say "2. Invoices"
@  8,25 say "3. Stock items"
@  9,25 say "4. Reports and labels"
@ 10,25 say "5. End of day"
@ 11,25 say "6. Printer " + iif(gPrinter, "off", "on")
@ 13,25 say "0. Quit"
@ 15,25 say "Your choice: " get choice picture "9"
read
do case
case choice = "1"
do custedit
case choice = "2"
do invoice
case choice = "3"
do stock
case choice = "4"
do reports
case choice = "5"
do endday
case choice = "6"
gPrinter = .not. gPrinter
case choice = "0"
exit
othe
do pause with "Please choose 0 to 6"
endc
choice = " "
endd
return
