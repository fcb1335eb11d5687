* stock.prg - the items to reorder and the value of the stock
* uses items.dbf with its index items.idx
* written in a hurry for the warehouse: tidy it with VEXO R
private mcount, mvalue, mrow
select item
set index to items
store 0 to mcount, mvalue
clear
@ 1,0 say "Items to reorder"
@ 2,0 say replicate("-", 60)
mrow = 3
go top
do while .not. eof()
if onhand < reorder
@ mrow,0 say itemcode
@ mrow,10 say descr
@ mrow,40 say onhand picture "99999"
@ mrow,50 say reorder picture "99999"
mrow = mrow + 1
mcount = mcount + 1
if mrow > 20
do pause with "More..."
clear
mrow = 3
endi
endi
mvalue = mvalue + onhand * price
skip
endd
@ 22,0 say str(mcount,4) + " items to reorder, stock value " + str(mvalue,12,2)
do pause with "Press any key"
return
