*****************************************************************
* Program.....: REPORTS.PRG
* Purpose.....: The sales report, mailing labels, customer list
* Forms.......: SALES.FRM, MAILING.LBL, view CUSTOMER.VUE
* Called by...: MENU.PRG
*****************************************************************
PRIVATE cChoice, cDest
cChoice = " "
CLEAR
TEXT

         Reports and labels
         ------------------
         S   Sales report             (SALES.FRM)
         L   Mailing labels           (MAILING.LBL)
         C   Customer list into the text file CUSTLIST.TXT
         Q   Back to the main menu
ENDTEXT
@ 12,9 SAY "Your choice: " GET cChoice PICTURE "!"
READ
IF cChoice = "Q"
   RETURN
ENDIF
* The printer clause goes into the commands as a macro
cDest = ""
IF gPrinter
   cDest = "TO PRINT"
ENDIF
DO CASE
   CASE cChoice = "S"
      SELECT INV
      REPORT FORM SALES &cDest
   CASE cChoice = "L"
      SET VIEW TO CUSTOMER         && customers with their invoices
      LABEL FORM MAILING SAMPLE &cDest
      CLOSE DATABASES
      DO OPENFILES
   CASE cChoice = "C"
      SELECT CUST
      SET ALTERNATE TO CUSTLIST
      SET ALTERNATE ON
      LIST NAME, CITY, PHONE OFF
      SET ALTERNATE OFF
      CLOSE ALTERNATE
   OTHERWISE
      DO PAUSE WITH "Please choose S, L, C or Q"
      RETURN
ENDCASE
DO PAUSE WITH "Done."
RETURN
