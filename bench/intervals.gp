# Distribution of the intervals between the starts of consecutive animated
# frames. Called as: gnuplot -e "data='...'; out='...'" intervals.gp
set terminal pngcairo size 800,420 font ",10"
set output out
set title "Frame start intervals (bins of 0.01 ms)"
set xlabel "interval (ms)"
set ylabel "frames"
set logscale y
set yrange [0.8:*]
set xrange [19:21.5]
set arrow from 20, graph 0 to 20, graph 1 nohead dashtype 2 linecolor rgb "#888888"
set style fill solid 0.8
set boxwidth 0.01
bin(x) = 0.01 * floor(x / 0.01 + 0.5)
plot data using (bin($1)):(1.0) smooth frequency with boxes linecolor rgb "#3060c0" notitle
