*****************************************************************
* Procedure file: CUSTPROC.PRG
* Purpose.......: The routines the whole application shares
* Procedures....: OPENFILES, CENTER, PAUSE, YESNO, ERRTRAP
* Opened by.....: SET PROCEDURE TO CUSTPROC in MAIN.PRG
*****************************************************************

PROCEDURE OPENFILES
* The databases in their work areas, each with its index
SELECT 1
IF gDialect = "CLIPPER"
   USE CUSTOMER INDEX CUSTNO ALIAS CUST
ELSE
   USE CUSTOMER INDEX CUSTNAME ALIAS CUST
ENDIF
SELECT 2
USE INVOICE ALIAS INV            && dBASE IV opens INVOICE.MDX with it
SELECT 3
USE ITEMS INDEX ITEMS ALIAS ITEM
SELECT 1
RETURN

PROCEDURE CENTER
PARAMETERS nRow, cText
@ nRow, (80 - LEN(TRIM(cText))) / 2 SAY TRIM(cText)
RETURN

PROCEDURE PAUSE
PARAMETERS cMsg
@ 23,0 CLEAR
@ 23,(80 - LEN(cMsg)) / 2 SAY cMsg
WAIT ""
@ 23,0 CLEAR
RETURN

PROCEDURE YESNO
* Asks a question; the answer goes back in the second parameter
PARAMETERS cQuestion, lAnswer
PRIVATE cKey
cKey = " "
DO WHILE .NOT. cKey $ "YN"
   @ 23,0 CLEAR
   @ 23,10 SAY cQuestion + " (Y/N) " GET cKey PICTURE "!"
   READ
ENDDO
lAnswer = (cKey = "Y")
@ 23,0 CLEAR
RETURN

PROCEDURE ERRTRAP
* Called by ON ERROR with the error number and its message
PARAMETERS nError, cMessage
SET DEVICE TO SCREEN
SET ALTERNATE OFF
@ 22,0 CLEAR
@ 22,5 SAY "Error " + LTRIM(STR(nError)) + ": " + cMessage
DO CASE
   CASE nError = 1                && file does not exist
      @ 23,5 SAY "A data file is missing; run the set-up first."
   CASE nError = 4 .OR. nError = 5
      @ 23,5 SAY "The end of a file was reached."
   OTHERWISE
      @ 23,5 SAY "Please note the number and call the office."
ENDCASE
WAIT
CLOSE DATABASES
CANCEL
RETURN
